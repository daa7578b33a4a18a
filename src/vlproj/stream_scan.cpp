#include "vlproj/stream_scan.hpp"

#include <algorithm>

#include "vlproj/probe.hpp"

namespace vlproj {

namespace {

constexpr std::string_view marker = "KX.TRVN KXMask2";
constexpr std::string_view version_44 = "Version=\"44\"";
constexpr std::size_t digit_at = version_44.size() - 2;  // the second 4

// Length of the longest suffix of `text` that is a proper prefix of Version="44".
std::size_t open_prefix(std::string_view text) {
    for (std::size_t k = std::min(text.size(), version_44.size() - 1); k > 0; --k)
        if (text.substr(text.size() - k) == version_44.substr(0, k)) return k;
    return 0;
}

}  // namespace

void MarkerScanner::feed(std::string_view piece) {
    if (found_ || piece.empty()) return;
    // A marker that begins in the bytes kept from before.
    std::string junction = tail_;
    junction.append(piece.substr(0, marker.size() - 1));
    if (contains_mask2_marker(junction) || contains_mask2_marker(piece)) {
        found_ = true;
        return;
    }
    constexpr std::size_t keep = marker.size() - 1;
    if (piece.size() >= keep)
        tail_.assign(piece.substr(piece.size() - keep));
    else  // the junction then holds the whole piece
        tail_.assign(std::string_view(junction).substr(junction.size() - std::min(junction.size(), keep)));
}

void VersionRewriter::feed_held() {
    downgrade_version_text_in_place(held_);
    const std::size_t open = open_prefix(held_);
    if (held_.size() > open) emit_(std::string_view(held_).substr(0, held_.size() - open));
    held_.erase(0, held_.size() - open);
}

void VersionRewriter::feed(char* data, std::size_t size) {
    if (size < version_44.size()) {
        held_.append(data, size);
        feed_held();
        return;
    }
    if (!held_.empty()) {
        // An occurrence can only begin at the start of what is held back,
        // since that is a prefix of Version="44" and the pattern does not
        // overlap itself.
        const std::size_t rest = version_44.size() - held_.size();
        if (std::string_view(data, rest) == version_44.substr(held_.size())) {
            if (digit_at < held_.size())
                held_[digit_at] = '3';
            else
                data[digit_at - held_.size()] = '3';
        }
        emit_(held_);
        held_.clear();
    }
    std::string_view piece(data, size);
    // In place, over the caller's bytes.
    for (auto at = piece.find(version_44); at != std::string_view::npos;
         at = piece.find(version_44, at + version_44.size()))
        data[at + digit_at] = '3';
    const std::size_t open = open_prefix(piece);
    emit_(piece.substr(0, size - open));
    held_.assign(piece.substr(size - open));
}

void VersionRewriter::finish() {
    if (!held_.empty()) emit_(held_);
    held_.clear();
}

}  // namespace vlproj
