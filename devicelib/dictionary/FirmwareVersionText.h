#pragma once

#include <QString>

class DeviceDictionary;

// Version words of the network devices: the major, minor and patch numbers
// in bits 16 to 23, 8 to 15 and 0 to 7, as a firmware image holds them at its
// version location and as the device reports them, in decimal, after an
// update. Shown as "major.minor.patch", like the devices' own "V:3.1.7".
class FirmwareVersionText
{
public:
    // Whether the model of `serial` reports its versions as version words:
    // a network device whose firmware facts name a major version.
    static bool usesVersionWords(const DeviceDictionary &dictionary, quint64 serial);

    // "2.1.7" for 0x020107.
    static QString fromWord(quint32 word);

    // A whole decimal number that is a version word (a major version in bits
    // 16 to 23, nothing above them) in its dotted form; any other text, a
    // dotted version or a number below 65536 among them, unchanged.
    static QString dotted(const QString &text);

    // A discovery reply's version text with the number of each firmware line
    // "V<number>" (or "V:<number>") dotted as above; all else unchanged.
    static QString withDottedVersionLines(const QString &versionText);

private:
    FirmwareVersionText() = delete;
};
