/*
 * Declares a SAX handler that buffers one profile between its start and end tags.
 */
#pragma once

#include <QList>
#include <QString>
#include <QtCore5Compat/QXmlDefaultHandler>

class TristimulusFactory;

// SAX handler of the fixture profiles file: each complete "Profile" replaces
// that profile's tristimulus sets.
class ProfileHandler : public QXmlDefaultHandler
{
public:
    explicit ProfileHandler(TristimulusFactory *factory);
    ~ProfileHandler() override;

    bool startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override;
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override;
    bool characters(const QString &ch) override;
    QString errorString() const override;
    bool fatalError(const QXmlParseException &exception) override;

private:
    // Not owned; it must outlive the parse, since endElement writes through it.
    TristimulusFactory *m_factory;
    int m_profileIndex = 0;
    QList<QList<double>> m_channelTriples;
    // In an accepted profile, either empty or as long as m_channelTriples.
    QList<QList<double>> m_xnTriples;
    QList<QString> m_channelNames;
    bool m_inProfile = false;
    // Cleared by a channel out of order and set again by the next Profile.
    bool m_profileValid = true;
};
