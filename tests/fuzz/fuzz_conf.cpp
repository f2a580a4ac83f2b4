// The settings file's text format on any bytes: what it reads, written back over the same text,
// reads the same; and a changed, a removed and an added key are written exactly, whatever else
// the text holds.

#include "fuzz_support.h"

#include "store/conf_format.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    startFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = inputBytes(data, size);
    const QSettings::SettingsMap values = conf::parse(text);
    require(conf::parse(conf::patch(text, values)) == values, "the same values written back read the same");

    QSettings::SettingsMap changed = values;
    if (!changed.isEmpty()) {
        // The first key takes a value made of the input's own bytes; the last one goes.
        changed.insert(changed.firstKey(), QString::fromUtf8(text.left(40)));
        if (changed.size() > 1) changed.remove(changed.lastKey());
    }
    changed.insert(QStringLiteral("added"),
                   QStringList{QStringLiteral("a, b"), QString::fromUtf8(text.right(20))});
    changed.insert(QStringLiteral("pins/99"), QStringLiteral("0.5"));
    require(conf::parse(conf::patch(text, changed)) == changed,
            "a patch writes exactly the values it is given");
    return 0;
}
