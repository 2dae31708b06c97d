#pragma once

#include <QString>
#include <QVariantList>

// Takes the requests a component is asked to carry out (name and arguments,
// in call order), for a test that checks what callers asked for. The
// component keeps nothing itself: without a recorder installed the requests
// go nowhere.
class RequestRecorder
{
public:
    virtual ~RequestRecorder() = default;
    virtual void request(const QString &name, const QVariantList &arguments) = 0;
};
