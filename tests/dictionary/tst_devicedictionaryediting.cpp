/*
 * Exercises adding, updating and renaming device models in a DeviceDictionary against real JSON
 * files. Around each test function, init() builds one temporary folder with three models to load
 * and an empty one for edited files, and cleanup() releases the dictionary. The tests change the
 * dictionary mostly through the add() and update() helpers, then compare two sides: what the
 * lookups by serial number answer, and which files stand in the edited folder. The failure tests
 * first put an obstacle in the way and then require that the models registered before still answer
 * as they did.
 */
#include "dictionary/DeviceDictionary.h"
#include "dictionary/DeviceDictionaryConstants.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using Range = DeviceDictionary::SerialRange;
using Ranges = QList<Range>;

namespace {

// QVERIFY would merely return from this helper and let the test go on without its input, so a
// failed or short write ends the whole program.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write test file");
}

// A file that cannot be opened reads as an empty array, just like an empty file; whether a file
// exists has to be asked through filesIn().
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The map key repeats the entry's own token name, because the tests look the property up by that
// token.
QMap<QString, MemoryMapEntry *> oneProperty(const QString &token, quint16 address)
{
    return {{token, new MemoryMapEntry(token, true, false, {address})}};
}

// Folders are listed too, so a stray subfolder also breaks a comparison. Sorting by name gives the
// expected lists a fixed order.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Qt Test runs the private slots, with init() and cleanup() around each function and each data
// row. A slot ending in _data fills the table for the slot of the same name without that ending.
class tst_DeviceDictionaryEditing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void updateTokenNames();
    void addWritesFileAndRegisters();
    void addTakesOverIdenticalRange();
    void addFileNames_data();
    void addFileNames();
    void addFailures_data();
    void addFailures();
    void updateInPlace();
    void updateRenames_data();
    void updateRenames();
    void updateUnknownModel();
    void updateFailedWriteKeepsOldModel();
    void updateFailedRenameKeepsOldModel();
    void updateLoadedModelWritesEditedFolder();
    void keysWithValue();
    void editedFolderSetting();

private:
    bool add(const QString &name, const Ranges &ranges, const QString &token = QStringLiteral("DMX_OFFSET"));
    bool update(const QString &newName, const QString &oldName, const Ranges &ranges);

    // Holds the files the dictionary loads. Assigning a new folder in init() deletes the previous
    // one with its contents.
    std::unique_ptr<QTemporaryDir> m_loaded;
    // Receives the files written by add and update; starts empty for each run, so its listing
    // shows exactly what a test caused.
    std::unique_ptr<QTemporaryDir> m_edited;
    // Valid from init() to cleanup(), which hands it to requestDelete(); a test must not delete it
    // itself.
    DeviceDictionary *m_dictionary = nullptr;
};

void tst_DeviceDictionaryEditing::init()
{
    m_loaded = std::make_unique<QTemporaryDir>();
    m_edited = std::make_unique<QTemporaryDir>();
    // When init() fails, Qt Test skips the test function, so no test runs without its folders.
    QVERIFY(m_loaded->isValid() && m_edited->isValid());
    // One model with two ranges far apart: tests use them to see whether a change reaches the
    // model through both, or moves just one range to another model.
    writeFile(m_loaded->filePath("base.json"), R"({"DeviceName":"Base Model","DeviceType":"HXU",
        "SerialNumberRanges":[{"start":"1000","end":"1FFF"},{"start":"8000","end":"80FF"}],
        "MemoryMap":[{"name":"OLD_TOKEN","address":5},{"name":"KEEP","address":6}]})");
    // Shares OLD_TOKEN with the base model but at another address, so a rename can be seen to
    // cross model borders.
    writeFile(m_loaded->filePath("second.json"), R"({"DeviceName":"Second","DeviceType":"ETHERNET",
        "SerialNumberRanges":[{"start":"2000","end":"2FFF"}],"MemoryMap":[{"name":"OLD_TOKEN","address":7}]})");
    // The productCode makes this range a secondary one, which keeps the model out of the primary
    // lookup.
    writeFile(m_loaded->filePath("sec.json"), R"({"DeviceName":"Behind","DeviceType":"RDM_FIXTURE",
        "SerialNumberRanges":[{"start":"3000","end":"3FFF","productCode":"D.0001-P.0001-F.0001"}],
        "MemoryMap":[{"name":"OLD_TOKEN","address":8}]})");
    m_dictionary = new DeviceDictionary(m_loaded->path());
    // Without this the edited files would go to the folder from the settings or to the default
    // one, outside the temporary folders.
    m_dictionary->setEditedFilesFolder(m_edited->path());
}

void tst_DeviceDictionaryEditing::cleanup()
{
    DeviceDictionary::requestDelete(m_dictionary);
    // If the next init() fails before it creates a dictionary, no pointer to the released one is
    // left behind.
    m_dictionary = nullptr;
}

// Registers a verified FIXTURE model with one property at address 64. Type, record and token
// differ from those in update(), so a test can tell which of the two calls produced the model it
// finds.
bool tst_DeviceDictionaryEditing::add(const QString &name, const Ranges &ranges, const QString &token)
{
    return m_dictionary->handleAddDevice(DeviceEntryTypes::FIXTURE, name, ranges,
                                         new FileVerifyEntry(true, "QA", "2026-12-01"), {"SFT-000001"},
                                         oneProperty(token, 64));
}

// Replaces the model called oldName by an RDM_FIXTURE without verification record and with a
// different token. Returns false when the dictionary refuses the change.
bool tst_DeviceDictionaryEditing::update(const QString &newName, const QString &oldName, const Ranges &ranges)
{
    return m_dictionary->handleUpdateDevice(DeviceEntryTypes::RDM_FIXTURE, newName, oldName, ranges, nullptr, {},
                                            oneProperty("RDM_DMX_ADDRESS", 240));
}

void tst_DeviceDictionaryEditing::updateTokenNames()
{
    // Renaming a token that no model has must leave the lists as they are.
    m_dictionary->updateTokenNames("NOT_THERE", "X");
    // Token lists come back in alphabetical order, although the file names OLD_TOKEN first.
    QCOMPARE(m_dictionary->getTokenList(0x1000), QStringList({"KEEP", "OLD_TOKEN"}));

    m_dictionary->updateTokenNames("OLD_TOKEN", "NEW_TOKEN");
    QCOMPARE(m_dictionary->getTokenList(0x1000), QStringList({"KEEP", "NEW_TOKEN"}));
    QCOMPARE(m_dictionary->getTokenList(0x8000), QStringList({"KEEP", "NEW_TOKEN"})); // same model
    // The rename changes the name alone; the address stays 5.
    QCOMPARE(m_dictionary->getTokenReadAddresses(0x1000, "NEW_TOKEN"), QList<quint16>{5});
    // The lookup by address follows the rename too.
    QCOMPARE(m_dictionary->getTokenNameWithReadAddresses(0x1000, 5), QStringLiteral("NEW_TOKEN"));
    // One call renames the token in the second model as well.
    QCOMPARE(m_dictionary->getTokenList(0x2000), QStringList{"NEW_TOKEN"});
    // Models reached only through secondary ranges keep their tokens.
    QCOMPARE(m_dictionary->getSecondaryTokenList(0x3000), QStringList{"OLD_TOKEN"});
    // The rename stays in memory and writes nothing to the edited folder.
    QVERIFY(filesIn(m_edited->path()).isEmpty());
}

void tst_DeviceDictionaryEditing::addWritesFileAndRegisters()
{
    QVERIFY(add("New Model 2", {{0x5000, 0x50FF}, {0x00120000, 0x0012FFFF}}));

    // The file name is the model name without its blanks.
    const QString path = m_edited->filePath("NewModel2.json");
    QCOMPARE(filesIn(m_edited->path()), QStringList{"NewModel2.json"});
    QCOMPARE(m_dictionary->getJsonFileName(0x5000), path);
    QCOMPARE(m_dictionary->getDeviceName(0x120000), QStringLiteral("New Model 2"));
    // 0x50FF is the last number of the first range, so the end of a range belongs to it.
    QCOMPARE(m_dictionary->getDeviceType(0x50FF), DeviceEntryTypes::FIXTURE);
    QCOMPARE(m_dictionary->getTokenReadAddresses(0x5000, "DMX_OFFSET"), QList<quint16>{64});
    QVERIFY(m_dictionary->getFileVerified(0x5000));

    const QByteArray text = readFile(path);
    // Together with the next check: exactly one line feed follows the closing brace.
    QVERIFY(text.endsWith("}\n"));
    QVERIFY(!text.endsWith("\n\n"));
    const QJsonObject json = QJsonDocument::fromJson(text).object();
    // QJsonObject returns its keys sorted. The SFT number that add() passes in has no key of its
    // own in the file.
    QCOMPARE(json.keys(),
             QStringList({"DeviceName", "DeviceType", "FileVerification", "MemoryMap", "SerialNumberRanges"}));
    // The type is written with one capital followed by lower case.
    QCOMPARE(json.value("DeviceType").toString(), QStringLiteral("Fixture"));

    // The written file reads back as the same model.
    const DeviceEntry reread(path);
    QCOMPARE(reread.getDeviceName(), QStringLiteral("New Model 2"));
    QCOMPARE(reread.getSerialNumberRanges(), (Ranges{{0x5000, 0x50FF}, {0x120000, 0x12FFFF}}));
    QCOMPARE(reread.getFileVerifiedBy(), QStringLiteral("QA"));
}

void tst_DeviceDictionaryEditing::addTakesOverIdenticalRange()
{
    QVERIFY(add("First", {{0x5000, 0x50FF}}));
    // From here to the end of the test such a warning counts as a failure: taking over an
    // identical range must happen silently.
    QTest::failOnWarning(QRegularExpression("Duplicated"));
    QVERIFY(add("Later", {{0x5000, 0x50FF}}));
    QCOMPARE(m_dictionary->getDeviceName(0x5000), QStringLiteral("Later"));
    // A loaded model's identical range is taken over as well.
    QVERIFY(add("Over Base", {{0x8000, 0x80FF}}));
    QCOMPARE(m_dictionary->getDeviceName(0x8000), QStringLiteral("Over Base"));
    // Just the identical range changes hands; the base model stays reachable through its other
    // one.
    QCOMPARE(m_dictionary->getDeviceName(0x1000), QStringLiteral("Base Model"));
}

void tst_DeviceDictionaryEditing::addFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");

    QTest::newRow("blanks removed") << " A  B C "
                                    << "ABC.json";
    // The blanks go and the slash becomes one underscore.
    QTest::newRow("model name with slash") << "TN-410 KT gen2 / HXU-35 KT"
                                           << "TN-410KTgen2_HXU-35KT.json";
    // Slashes turn into underscores and the leading dots are dropped: "../../outside" ends as
    // "_.._outside", a plain name that cannot leave the folder.
    QTest::newRow("parent folder") << "../../outside"
                                   << "_.._outside.json";
    // Colon and backslash are replaced one by one, hence the two underscores after C.
    QTest::newRow("backslash and colon") << "C:\\dir\\x"
                                         << "C__dir_x.json";
    // Without its leading dot the file shows up in filesIn(), which does not ask for hidden
    // entries.
    QTest::newRow("hidden file") << ".hidden"
                                 << "hidden.json";
    // The umlaut is one QString character and gives one underscore, however many bytes it takes in
    // UTF-8.
    QTest::newRow("non-ASCII") << "Lümen"
                               << "L_men.json";
}

void tst_DeviceDictionaryEditing::addFileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(DeviceDictionary::editedFileNameForModel(name), file);
    QVERIFY(add(name, {{0x5000, 0x50FF}}));
    QCOMPARE(filesIn(m_edited->path()), QStringList{file});
    QCOMPARE(m_dictionary->getJsonFileName(0x5000), m_edited->filePath(file));
    // The cleaning concerns the file name alone; the model keeps its name with blanks and slashes.
    QCOMPARE(m_dictionary->getDeviceName(0x5000), name);
    // Nothing appeared next to the folder.
    QDir parent(m_edited->path());
    QVERIFY(parent.cdUp());
    QVERIFY(!parent.exists("outside.json"));
}

void tst_DeviceDictionaryEditing::addFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("setup"); // what stands in the way

    // Once blanks and leading dots are gone nothing remains to name a file with, so the add is
    // refused.
    QTest::newRow("nothing left of the name") << " .. "
                                              << "";
    QTest::newRow("empty name") << ""
                                << "";
    // "Model A" and the existing "ModelA" are different models that map to the same ModelA.json.
    QTest::newRow("file of another model") << "Model A"
                                           << "model";
    QTest::newRow("file left by an earlier run") << "Model A"
                                                 << "file";
    QTest::newRow("folder cannot be created") << "Model A"
                                              << "blocked";
}

void tst_DeviceDictionaryEditing::addFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, setup);

    QByteArray existing;
    if (setup == "model") {
        QVERIFY(add("ModelA", {{0x6000, 0x60FF}}));
        existing = readFile(m_edited->filePath("ModelA.json"));
    } else if (setup == "file") {
        existing = "{\"DeviceName\":\"Kept\"}\n";
        writeFile(m_edited->filePath("ModelA.json"), existing);
    } else if (setup == "blocked") {
        writeFile(m_edited->filePath("plainfile"), "x");
        // "plainfile" is an ordinary file, so no folder "sub" can be created beneath it.
        m_dictionary->setEditedFilesFolder(m_edited->filePath("plainfile/sub"));
    }
    // Taken after the setup, so the obstacle itself counts as part of the earlier state.
    const QStringList before = filesIn(m_edited->path());

    // The second range belongs to the base model. Had the add taken ranges over before it failed,
    // the base model would no longer answer for 0x1000 below.
    QVERIFY(!add(name, {{0x5000, 0x50FF}, {0x1000, 0x1FFF}}));

    // Nothing registered, nothing replaced, no file touched.
    QVERIFY(!m_dictionary->isSupportedDevice(0x5000));
    QCOMPARE(m_dictionary->getDeviceName(0x1000), QStringLiteral("Base Model"));
    QCOMPARE(filesIn(m_edited->path()), before);
    if (!existing.isEmpty())
        QCOMPARE(readFile(m_edited->filePath("ModelA.json")), existing);
    if (setup == "model")
        QCOMPARE(m_dictionary->getDeviceName(0x6000), QStringLiteral("ModelA"));
}

void tst_DeviceDictionaryEditing::updateInPlace()
{
    QVERIFY(add("Edit Me", {{0x5000, 0x50FF}, {0x5100, 0x51FF}}));
    const QString path = m_edited->filePath("EditMe.json");

    // Covers three cases at once: 0x5000 is dropped, 0x5100 is kept and 0x5200 is new.
    QVERIFY(update("Edit Me", "Edit Me", {{0x5100, 0x51FF}, {0x5200, 0x52FF}}));

    // A model may overwrite its own file, whereas the file of another model blocks the change.
    QCOMPARE(filesIn(m_edited->path()), QStringList{"EditMe.json"});
    QVERIFY(!m_dictionary->findDevice(0x5000)); // only in the old model's ranges
    // The type shows that the kept range now leads to the new model, since add() had registered a
    // FIXTURE.
    QCOMPARE(m_dictionary->getDeviceType(0x5100), DeviceEntryTypes::RDM_FIXTURE);
    QCOMPARE(m_dictionary->getDeviceName(0x5200), QStringLiteral("Edit Me"));
    QCOMPARE(m_dictionary->getJsonFileName(0x5200), path);
    QCOMPARE(m_dictionary->getTokenList(0x5200), QStringList{"RDM_DMX_ADDRESS"});
    const DeviceEntry reread(path);
    QCOMPARE(reread.getDeviceType(), DeviceEntryTypes::RDM_FIXTURE);
    QCOMPARE(reread.getSerialNumberRanges(), (Ranges{{0x5100, 0x51FF}, {0x5200, 0x52FF}}));
    QVERIFY(!reread.getFileVerified()); // no record given
}

void tst_DeviceDictionaryEditing::updateRenames_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("newFile");

    QTest::newRow("new name") << "Edited Model"
                              << "EditedModel.json";
    // On a file system that ignores case, EditMe.json and editme.json are the same file; removing
    // the old name after writing the new one would lose the model.
    QTest::newRow("letter case only") << "edit me"
                                      << "editme.json";
}

void tst_DeviceDictionaryEditing::updateRenames()
{
    QFETCH(QString, newName);
    QFETCH(QString, newFile);

    QVERIFY(add("Edit Me", {{0x5000, 0x50FF}}));
    QVERIFY(update(newName, "Edit Me", {{0x5000, 0x50FF}}));

    // A single entry proves that the old file is gone and the new one is there.
    QCOMPARE(filesIn(m_edited->path()), QStringList{newFile});
    QCOMPARE(m_dictionary->getJsonFileName(0x5000), m_edited->filePath(newFile));
    QCOMPARE(m_dictionary->getDeviceName(0x5000), newName);
    QCOMPARE(DeviceEntry(m_edited->filePath(newFile)).getDeviceName(), newName);
}

void tst_DeviceDictionaryEditing::updateUnknownModel()
{
    // The old name decides which model is replaced. Without a match the update fails, even though
    // the given range belongs to a loaded model.
    QVERIFY(!update("X", "No Such Model", {{0x1000, 0x1FFF}}));
    QCOMPARE(m_dictionary->getDeviceName(0x1000), QStringLiteral("Base Model"));
    QVERIFY(filesIn(m_edited->path()).isEmpty());
}

// The new model is written first; a failed write leaves the old one in place.
void tst_DeviceDictionaryEditing::updateFailedWriteKeepsOldModel()
{
    QVERIFY(add("Edit Me", {{0x5000, 0x50FF}}));
    QVERIFY(add("Taken", {{0x6000, 0x60FF}}));
    const QByteArray takenFile = readFile(m_edited->filePath("Taken.json"));
    const QByteArray oldFile = readFile(m_edited->filePath("EditMe.json"));

    // Renaming onto another model's file is refused.
    QVERIFY(!update("Taken", "Edit Me", {{0x7000, 0x70FF}}));
    QCOMPARE(m_dictionary->getDeviceName(0x5000), QStringLiteral("Edit Me"));
    // Still FIXTURE: update() would have brought RDM_FIXTURE.
    QCOMPARE(m_dictionary->getDeviceType(0x5000), DeviceEntryTypes::FIXTURE);
    QVERIFY(!m_dictionary->isSupportedDevice(0x7000));
    QCOMPARE(readFile(m_edited->filePath("Taken.json")), takenFile);
    QCOMPARE(readFile(m_edited->filePath("EditMe.json")), oldFile);

    // The folder cannot be written.
    writeFile(m_edited->filePath("plainfile"), "x");
    m_dictionary->setEditedFilesFolder(m_edited->filePath("plainfile/sub"));
    // The name is unchanged, yet the update fails: the write goes to the edited folder set now,
    // not to the path the model was saved under before.
    QVERIFY(!update("Edit Me", "Edit Me", {{0x7000, 0x70FF}}));
    QCOMPARE(m_dictionary->getDeviceName(0x5000), QStringLiteral("Edit Me"));
    QVERIFY(!m_dictionary->isSupportedDevice(0x7000));
}

void tst_DeviceDictionaryEditing::updateFailedRenameKeepsOldModel()
{
    QVERIFY(add("Edit Me", {{0x5000, 0x50FF}}));
    // Make the old file impossible to remove: a folder now stands in its place.
    const QString oldPath = m_edited->filePath("EditMe.json");
    QVERIFY(QFile::remove(oldPath));
    // The inner "keep" folder makes the obstacle non-empty, so it cannot be removed as an empty
    // folder either.
    QVERIFY(QDir().mkpath(oldPath + "/keep"));

    QVERIFY(!update("Renamed", "Edit Me", {{0x7000, 0x70FF}}));
    QCOMPARE(m_dictionary->getDeviceName(0x5000), QStringLiteral("Edit Me"));
    QVERIFY(!m_dictionary->isSupportedDevice(0x7000));
    // A new file must not outlive the refused update, or two files would claim the model.
    QVERIFY(!QFile::exists(m_edited->filePath("Renamed.json")));
}

void tst_DeviceDictionaryEditing::updateLoadedModelWritesEditedFolder()
{
    const QByteArray original = readFile(m_loaded->filePath("base.json"));
    // The old name is matched without regard to case.
    QVERIFY(update("Base Model", "BASE MODEL", {{0x1000, 0x10FF}}));

    // Loaded files are left alone; the edited version goes to the other folder and the lookup then
    // points there.
    QCOMPARE(readFile(m_loaded->filePath("base.json")), original);
    QCOMPARE(filesIn(m_edited->path()), QStringList{"BaseModel.json"});
    QCOMPARE(m_dictionary->getJsonFileName(0x1000), m_edited->filePath("BaseModel.json"));
    // The new range ends at 0x10FF, so the rest of the former 0x1000 to 0x1FFF is free.
    QVERIFY(!m_dictionary->isSupportedDevice(0x1100));
    QVERIFY(!m_dictionary->isSupportedDevice(0x8000)); // the old model's second range went with it
}

void tst_DeviceDictionaryEditing::keysWithValue()
{
    const DeviceEntry *base = m_dictionary->findDevice(0x1000);
    QVERIFY(base);
    QCOMPARE(m_dictionary->getKeysWithValue(base), (Ranges{{0x1000, 0x1FFF}, {0x8000, 0x80FF}}));
    QVERIFY(m_dictionary->getKeysWithValue(nullptr).isEmpty());
    // An entry that was not registered has no ranges in the dictionary, and the answer is an empty
    // list as for null.
    const DeviceEntry stranger;
    QVERIFY(m_dictionary->getKeysWithValue(&stranger).isEmpty());
}

void tst_DeviceDictionaryEditing::editedFolderSetting()
{
    // QSettings takes its storage place from these names, so they must be set before it is
    // constructed.
    QCoreApplication::setOrganizationName("OrvaneTest");
    QCoreApplication::setApplicationName("tst_devicedictionaryediting");
    QSettings settings;
    // A value left by an interrupted run would hide the default folder checked next.
    settings.remove(DD_SETTING_EDITED_FILES_FOLDER);

    // With round brackets this line would declare a function instead of an object.
    DeviceDictionary fresh{QString()};
    QVERIFY(fresh.editedFilesFolder().endsWith("/DeviceConfigFiles"));
    settings.setValue(DD_SETTING_EDITED_FILES_FOLDER, m_edited->filePath("fromSetting"));
    // The setting was stored after the dictionary was built and still counts, so it is not fixed
    // at construction. A folder set by call, tested next, takes precedence over it.
    QCOMPARE(fresh.editedFilesFolder(), m_edited->filePath("fromSetting"));
    fresh.setEditedFilesFolder(m_edited->path());
    QCOMPARE(fresh.editedFilesFolder(), m_edited->path());
    // Settings outlive the process, unlike the temporary folders.
    settings.remove(DD_SETTING_EDITED_FILES_FOLDER);
}

// Creates a core application without GUI. The moc file is included below because the Q_OBJECT
// class is defined in a source file.
QTEST_GUILESS_MAIN(tst_DeviceDictionaryEditing)
#include "tst_devicedictionaryediting.moc"
