// The records decoder on any bytes: it either refuses the file or gives records that encode and
// decode back to themselves, and no record's `file` leads outside the library folder.

#include "fuzz_support.h"

#include "store/library.h"
#include "store/records_codec.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    startFuzzing(argc, argv);
    // startFuzzing must run first, because scratchFolder() reads the temporary folder it creates.
    // Library paths then resolve under that folder.
    Library::setStoreForTesting(scratchFolder() + QStringLiteral("/library"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<std::vector<PhotoRecord>> records = decodeRecords(inputBytes(data, size));
    // Refusing the bytes is a valid outcome, so only input that decodes goes on to the checks.
    if (!records) return 0;

    const std::optional<QByteArray> text = encodeRecords(*records);
    require(text.has_value(), "decoded records encode");
    const std::optional<std::vector<PhotoRecord>> again = decodeRecords(*text);
    require(again.has_value(), "encoded records decode");
    require(*again == *records, "records survive an encode and a decode unchanged");
    // Equal records could still be written as different bytes, so the two texts are compared as
    // well. The input itself need not match them.
    require(encodeRecords(*again) == text, "the encoding is canonical");

    // The trailing slash keeps a sibling such as library2/a.jpg from passing the prefix test, and
    // leaves mid() with the bare name a.jpg.
    const QString store = Library::store() + u'/';
    for (const PhotoRecord& r : *records) {
        const QString url = photoURL(r.file);
        if (url.startsWith(store)) {
            const QString name = url.mid(store.size());
            require(!name.isEmpty() && !name.contains(u'/') && name != u"." && name != u"..",
                    "a record names one file directly inside the library folder");
        } else {
            // A path that cleanPath leaves unchanged has no inner ".." step that could climb back
            // out after the Samples part.
            require(url.contains(QStringLiteral("/Samples/sample-")) && QDir::cleanPath(url) == url,
                    "a record outside the library folder names a sample photo");
        }
    }
    return 0;
}
