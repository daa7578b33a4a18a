#pragma once
// The marker test and the Version="44" rewrite over a text that arrives in
// pieces, with matches split between pieces found as in the whole text.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vlproj {

// Tells whether the mask-effect marker occurs in a text fed piece by piece.
class MarkerScanner {
public:
    void feed(std::string_view piece);
    bool found() const { return found_; }

private:
    bool found_ = false;
    std::string tail_;  // the last bytes seen, one fewer than the marker
};

// Turns every Version="44" of a text fed piece by piece into Version="43".
// Each piece is changed in place and passed on; a piece's last bytes that
// may begin an occurrence are held back until the next piece or finish().
class VersionRewriter {
public:
    using Emit = std::function<void(std::string_view)>;

    explicit VersionRewriter(Emit emit) : emit_(std::move(emit)) {}

    void feed(char* data, std::size_t size);
    // Passes on what was held back.
    void finish();

private:
    // Rewrites a small text of its own that follows nothing held back.
    void feed_held();

    Emit emit_;
    std::string held_;  // a proper prefix of Version="44", not yet passed on
};

}  // namespace vlproj
