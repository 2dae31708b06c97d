#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Base of the firmware image readers: holds the image bytes and cuts them
// into pages. A reader reads its whole file when constructed.
class AbstractFileParser : public QObject
{
    Q_OBJECT

public:
    explicit AbstractFileParser(QObject *parent = nullptr);
    ~AbstractFileParser() override;

    virtual quint32 getPageCount() = 0;
    virtual void setPageSize(unsigned int size) = 0;
    virtual quint32 getPageSize() = 0;
    virtual QByteArray getUnformattedFilePage(unsigned int page) = 0;
    // The sum of every byte of every page, as a device adds up what it was sent.
    quint32 pageByteSum();

    // True when the last read succeeded (the file integrity check).
    bool isValid() const { return m_valid; }
    // "hex", "uu" or empty.
    QString getFileType() const { return m_fileType; }

protected:
    // Pages of `pageSize` bytes, the last one rounded up; 0 for a page size of 0.
    static quint32 pageCountFor(qint64 length, quint32 pageSize);
    // Bytes of one page of `image`, shorter or empty where the image ends.
    static QByteArray pageOf(const QByteArray &image, quint32 page, quint32 pageSize);

    QByteArray m_image;
    bool m_valid = false;
    QString m_fileType;
};
