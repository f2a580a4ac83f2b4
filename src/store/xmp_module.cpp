// The XMP reader, a module of its own that the program loads the first time it wants a
// picture's rating (see xmp_rating.h): exiv2 and what it needs stay out of the program until then.
// Plain C at its edge: no exception and no C++ object crosses it.

#include <exiv2/exiv2.hpp>

#include <charconv>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// The whole of `text`, spaces around it allowed, as a whole number with an optional sign.
bool wholeNumber(std::string text, int& value)
{
    const auto space = " \t\r\n";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return false;
    text = text.substr(first, text.find_last_not_of(space) - first + 1);
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto [stop, error] = std::from_chars(begin, end, value);
    return error == std::errc() && stop == end;
}

} // namespace

/// Reads the `xmp:Rating` of the file at `path` (bytes as the file system names it) into
/// `rating`: 1 when it has one, 0 when it has none or is not a file exiv2 reads.
extern "C" __attribute__((visibility("default"))) int strandel_xmp_rating(const char* path, int* rating)
{
    if (!path || !rating) return 0;
    // The XMP parser must be set up once before any thread reads XMP; its chatter about odd
    // files would only fill the log.
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
    try {
        auto image = Exiv2::ImageFactory::open(std::string(path));
        if (!image.get()) return 0;
        image->readMetadata();
        const Exiv2::XmpData& xmp = image->xmpData();
        const auto found = xmp.findKey(Exiv2::XmpKey("Xmp.xmp.Rating"));
        if (found == xmp.end()) return 0;
        return wholeNumber(found->toString(), *rating) ? 1 : 0;
    } catch (...) {
        return 0; // a damaged file, or one exiv2 does not read: no rating
    }
}
