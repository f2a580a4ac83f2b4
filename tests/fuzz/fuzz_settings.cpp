// Strandel.conf as a person may write it: the input is the whole file. Every key reads as a
// value its table entry accepts or as its default, and the settings snapshot holds only values
// the string can draw with.

#include "fuzz_support.h"

#include "store/config.h"
#include "store/defaults.h"
#include "store/settings_table.h"

#include <QFile>

#include <cmath>

namespace {

// Tells whether value equals one of the entry's options exactly, case included. An entry without
// options matches nothing.
bool isOption(const Setting& s, const QString& value)
{
    // A string_view need not end in a zero byte, so its length is passed along.
    for (std::string_view option : s.options)
        if (value == QLatin1String(option.data(), qsizetype(option.size()))) return true;
    return false;
}

// Reads one key through readSetting and checks the result against the entry's declared type; a
// broken rule stops the run inside require.
void checkRead(const Defaults& store, const Setting& s)
{
    const QVariant value = readSetting(store, s.key);
    switch (s.type) {
    case SettingType::Map:
        require(value.typeId() == QMetaType::QVariantMap, "a map reads as a map");
        return;
    case SettingType::Text:
        require(!value.isValid() || value.typeId() == QMetaType::QString, "text reads as text or nothing");
        return;
    case SettingType::Option:
        require(value.typeId() == QMetaType::QString && isOption(s, value.toString()),
                "an option reads as one of its values");
        return;
    case SettingType::Real:
    case SettingType::Integer:
        // Keys the program writes itself (lat, lon) have no default to fall back to.
        if (!value.isValid()) {
            require(!s.defaultValue().isValid(), "only a key without a default reads as nothing");
            return;
        }
        // A value equal to the default passes even if accepts() would refuse it.
        require(s.accepts(value) || value == s.defaultValue(),
                "a number reads as one in range or the default");
        // The default can get past the check above without accepts(), so finiteness is tested
        // separately.
        require(std::isfinite(value.toDouble()), "a number reads as a finite one");
        return;
    case SettingType::Flag:
        require(value.typeId() == QMetaType::Bool, "a flag reads as a flag");
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    startFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = scratchFolder() + QStringLiteral("/settings.conf");
    writeInput(path, inputBytes(data, size));
    {
        // The block destroys the store before this call returns, so none is still open on the path
        // when the next input replaces the file.
        Defaults store(path);
        store.registerDefaults(defaultSettings());
        for (const Setting& s : settingsTable)
            checkRead(store, s);

        // The snapshot is loaded from the same store the single keys were just read from.
        const Config c = Config::load(store);
        require(c.thickness >= setting(Key::thickness).low && c.thickness <= setting(Key::thickness).high,
                "the string's thickness is in range");
        require(c.sag >= 0 && c.sag <= 1 && c.volume >= 0 && c.volume <= 1, "sag and volume are in range");
        // NaN fails every comparison, but infinity would pass a lower bound alone, hence isfinite.
        require(std::isfinite(c.breezeStrength) && c.breezeStrength >= 0, "the breeze is finite");
        const double width = c.cardWidth();
        // Whole numbers of this size are exact in a double, so == is reliable here; a width of
        // 144.5 would fail.
        require(width == 116 || width == 144 || width == 176, "a card has one of the three widths");
        const double develop = c.developSeconds();
        require(develop == 0 || develop == 25 || develop == 150, "developing takes one of three times");
    }
    return 0;
}
