// A Windows executable linked with the resource script carries the version block, the
// six-picture icon group 32512 and the common-controls manifest, read back through the API.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "rollquill_version.h"

namespace {

// This executable's whole version resource, as GetFileVersionInfoW returns it.
std::vector<unsigned char> own_version_info() {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return {};
    DWORD ignored = 0;
    std::vector<unsigned char> data(::GetFileVersionInfoSizeW(path, &ignored));
    if (data.empty() || !::GetFileVersionInfoW(path, 0, static_cast<DWORD>(data.size()), data.data())) return {};
    return data;
}

std::wstring query_text(std::vector<unsigned char>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT size = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\000004b0\\") + name;
    if (!::VerQueryValueW(info.data(), key.c_str(), &value, &size) || size == 0) return L"<none>";
    return std::wstring(static_cast<const wchar_t*>(value));  // size counts the terminator
}

// The bytes of one resource of this executable.
std::string resource(WORD type, WORD id) {
    const HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
    if (!found) return {};
    const HGLOBAL loaded = ::LoadResource(nullptr, found);
    const auto* bytes = static_cast<const char*>(::LockResource(loaded));
    return bytes ? std::string(bytes, ::SizeofResource(nullptr, found)) : std::string();
}

std::uint32_t big_endian_32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

#pragma pack(push, 2)
struct GroupIconEntry {  // one picture of an RT_GROUP_ICON resource
    BYTE width, height, colours, reserved;
    WORD planes, bits_per_pixel;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST(WindowsResources, VersionBlockReadsBack) {
    auto info = own_version_info();
    ASSERT_FALSE(info.empty()) << "no version resource";

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // major.minor in the high word, patch.0 in the low one.
    const DWORD high = MAKELONG(ROLLQUILL_VERSION_MINOR, ROLLQUILL_VERSION_MAJOR);
    const DWORD low = MAKELONG(0, ROLLQUILL_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);

    WORD* translation = nullptr;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                                 reinterpret_cast<void**>(&translation), &size));
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(translation[0], 0x0000);  // language neutral
    EXPECT_EQ(translation[1], 1200);    // Unicode

    EXPECT_EQ(query_text(info, L"ProductName"), L"Velmora 12 Rollquill");
    EXPECT_EQ(query_text(info, L"FileDescription"), L"Velmora 12 Rollquill");
    EXPECT_EQ(query_text(info, L"CompanyName"), L"torvane");
    EXPECT_EQ(query_text(info, L"FileVersion"), L"" ROLLQUILL_VERSION_TEXT);
    EXPECT_EQ(query_text(info, L"ProductVersion"), L"" ROLLQUILL_VERSION_TEXT);
    EXPECT_NE(query_text(info, L"LegalCopyright"), L"<none>");
}

TEST(WindowsResources, IconGroupHoldsSixPngPictures) {
    const std::string group = resource(14, 32512);  // RT_GROUP_ICON
    ASSERT_GE(group.size(), 6u) << "no icon group 32512";
    WORD header[3];
    std::memcpy(header, group.data(), sizeof header);
    EXPECT_EQ(header[1], 1);  // icons, not cursors
    ASSERT_EQ(header[2], 6);
    ASSERT_EQ(group.size(), 6 + 6 * sizeof(GroupIconEntry));

    const int sizes[] = {32, 16, 24, 48, 64, 256};
    for (int i = 0; i < 6; ++i) {
        GroupIconEntry entry;
        std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
        EXPECT_EQ(entry.width == 0 ? 256 : entry.width, sizes[i]) << "picture " << i;
        EXPECT_EQ(entry.bits_per_pixel, 32) << "picture " << i;
        const std::string picture = resource(3, entry.id);  // RT_ICON
        ASSERT_EQ(picture.size(), entry.bytes) << "picture " << i;
        ASSERT_GE(picture.size(), 24u);
        EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n") << "picture " << i;
        EXPECT_EQ(big_endian_32(picture, 16), static_cast<std::uint32_t>(sizes[i]));  // IHDR width
        EXPECT_EQ(big_endian_32(picture, 20), static_cast<std::uint32_t>(sizes[i]));  // IHDR height
    }
    // The system itself takes the group as this program's icon.
    EXPECT_NE(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(32512)), nullptr);
}

TEST(WindowsResources, ManifestAsksForCommonControlsSix) {
    const std::string manifest = resource(24, 1);  // RT_MANIFEST
    ASSERT_FALSE(manifest.empty()) << "no manifest 1";
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);

    // The system applies it: the common controls this process loads come from the
    // side-by-side store's version 6.0. (Wine's copy there reports 5.81 through
    // DllGetVersion, so the folder tells.)
    const HMODULE controls = ::LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(controls, nullptr);
    wchar_t path[MAX_PATH];
    ASSERT_NE(::GetModuleFileNameW(controls, path, MAX_PATH), 0u);
    std::wstring folder = path;
    for (auto& c : folder) c = static_cast<wchar_t>(::towlower(c));
    EXPECT_NE(folder.find(L"\\winsxs\\amd64_microsoft.windows.common-controls_6595b64144ccf1df_6.0."),
              std::wstring::npos)
        << "comctl32 loaded from " << testing::PrintToString(folder);
    ::FreeLibrary(controls);
}

}  // namespace
