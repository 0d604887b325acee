#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/linux/posix/plist_limits.h"

namespace keyturn::platform::posix {

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;

// Object kinds by the high half of their marker byte.
constexpr unsigned kData = 0x4;
constexpr unsigned kAsciiString = 0x5;
constexpr unsigned kUtf16String = 0x6;
constexpr unsigned kArray = 0xA;
constexpr unsigned kSet = 0xC;
constexpr unsigned kDictionary = 0xD;

// Where an object's references lie: count references of the list's reference width from first.
struct References {
    std::size_t first = 0;
    std::uint64_t count = 0;
};

class BinaryPlist {
public:
    explicit BinaryPlist(std::string_view bytes) : bytes_(bytes) {}

    bool withinLimits() {
        if (!readTrailer()) {
            return false;
        }
        state_.assign(objectCount_, State::unseen);
        height_.assign(objectCount_, 0);
        nodes_.assign(objectCount_, 0);
        return visit(topObject_) && height_[topObject_] <= kMaximumPlistNesting &&
               nodes_[topObject_] <= kMaximumPlistNodes;
    }

private:
    enum class State : std::uint8_t { unseen, open, done };

    struct Frame {
        std::uint64_t object;
        References references;
        std::uint64_t next = 0;
        int height = 1;
        std::uint64_t nodes = 1;
    };

    // The big-endian number of width bytes at at; none past the end of the objects.
    std::optional<std::uint64_t> number(std::size_t at, std::size_t width, std::size_t end) const {
        if (at > end || width > end - at) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            value = value << 8 | static_cast<unsigned char>(bytes_[at + i]);
        }
        return value;
    }

    bool readTrailer() {
        if (bytes_.size() < kHeaderSize + kTrailerSize) {
            return false;
        }
        const std::size_t trailer = bytes_.size() - kTrailerSize;
        offsetWidth_ = static_cast<unsigned char>(bytes_[trailer + 6]);
        referenceWidth_ = static_cast<unsigned char>(bytes_[trailer + 7]);
        objectCount_ = *number(trailer + 8, 8, bytes_.size());
        topObject_ = *number(trailer + 16, 8, bytes_.size());
        const std::uint64_t table = *number(trailer + 24, 8, bytes_.size());
        if (offsetWidth_ < 1 || offsetWidth_ > 8 || referenceWidth_ < 1 || referenceWidth_ > 8 ||
            table < kHeaderSize || table > trailer || topObject_ >= objectCount_ ||
            objectCount_ > (trailer - table) / offsetWidth_) {
            return false;
        }
        table_ = static_cast<std::size_t>(table);
        return true;
    }

    // The references of an object, after checking that it lies inside the object area and that
    // a string holds no NUL; none when it does not.
    std::optional<References> objectAt(std::uint64_t object) const {
        std::optional<std::uint64_t> offset =
            number(table_ + static_cast<std::size_t>(object) * offsetWidth_, offsetWidth_,
                   table_ + objectCount_ * offsetWidth_);
        if (!offset || *offset < kHeaderSize || *offset >= table_) {
            return std::nullopt;
        }
        std::size_t at = static_cast<std::size_t>(*offset);
        const auto marker = static_cast<unsigned char>(bytes_[at++]);
        const unsigned kind = marker >> 4;
        std::uint64_t count = marker & 0xF;
        const bool counted = kind == kData || kind == kAsciiString || kind == kUtf16String ||
                             kind == kArray || kind == kSet || kind == kDictionary;
        if (!counted) {
            return References{};
        }
        if (count == 0xF && !readLongCount(at, count)) {
            return std::nullopt;
        }
        const std::size_t room = table_ - at;
        switch (kind) {
            case kAsciiString:
                return count <= room && !hasNul(at, count, 1) ? std::optional(References{})
                                                              : std::nullopt;
            case kUtf16String:
                return count <= room / 2 && !hasNul(at, count, 2) ? std::optional(References{})
                                                                  : std::nullopt;
            case kDictionary:
                return count <= room / referenceWidth_ / 2
                           ? std::optional(References{at, count * 2})
                           : std::nullopt;
            case kArray:
            case kSet:
                return count <= room / referenceWidth_ ? std::optional(References{at, count})
                                                       : std::nullopt;
            default:
                return References{};
        }
    }

    // A count too large for the marker's low half: an integer object right after the marker.
    bool readLongCount(std::size_t& at, std::uint64_t& count) const {
        if (at >= table_) {
            return false;
        }
        const auto marker = static_cast<unsigned char>(bytes_[at++]);
        if (marker >> 4 != 0x1 || (marker & 0xF) > 3) {
            return false;
        }
        const std::size_t width = std::size_t{1} << (marker & 0xF);
        std::optional<std::uint64_t> value = number(at, width, table_);
        at += width;
        count = value.value_or(0);
        return value.has_value();
    }

    // Whether any of count units of width bytes from at is zero.
    bool hasNul(std::size_t at, std::uint64_t count, std::size_t width) const {
        for (std::uint64_t i = 0; i < count; ++i) {
            if (*number(at + i * width, width, table_) == 0) {
                return true;
            }
        }
        return false;
    }

    // Opens the object as a new frame; false when it is malformed, already open (a cycle), or
    // would lie deeper than the limit.
    bool open(std::uint64_t object, std::vector<Frame>& path) {
        if (object >= objectCount_ || state_[object] == State::open ||
            path.size() >= static_cast<std::size_t>(kMaximumPlistNesting)) {
            return false;
        }
        std::optional<References> references = objectAt(object);
        if (!references) {
            return false;
        }
        state_[object] = State::open;
        path.push_back(Frame{object, *references});
        return true;
    }

    static void fold(Frame& parent, int height, std::uint64_t nodes) {
        parent.height = std::max(parent.height, height + 1);
        parent.nodes = std::min<std::uint64_t>(parent.nodes + nodes, kMaximumPlistNodes + 1);
    }

    // Walks the objects under top depth first, each object once, working out the height and
    // the expanded node count of each.
    bool visit(std::uint64_t top) {
        std::vector<Frame> path;
        if (!open(top, path)) {
            return false;
        }
        while (!path.empty()) {
            Frame& frame = path.back();
            if (frame.next < frame.references.count) {
                std::optional<std::uint64_t> child =
                    number(frame.references.first +
                               static_cast<std::size_t>(frame.next++) * referenceWidth_,
                           referenceWidth_, table_);
                if (!child) {
                    return false;
                }
                if (*child < objectCount_ && state_[*child] == State::done) {
                    fold(frame, height_[*child], nodes_[*child]);
                } else if (!open(*child, path)) {
                    return false;
                }
                continue;
            }
            const Frame finished = frame;
            path.pop_back();
            state_[finished.object] = State::done;
            height_[finished.object] = finished.height;
            nodes_[finished.object] = finished.nodes;
            if (!path.empty()) {
                fold(path.back(), finished.height, finished.nodes);
            }
        }
        return true;
    }

    std::string_view bytes_;
    unsigned offsetWidth_ = 0;
    unsigned referenceWidth_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t topObject_ = 0;
    std::size_t table_ = 0;
    std::vector<State> state_;
    std::vector<int> height_;
    std::vector<std::uint64_t> nodes_;
};

}  // namespace

bool binaryPlistWithinLimits(std::string_view bytes) {
    return BinaryPlist(bytes).withinLimits();
}

}  // namespace keyturn::platform::posix
