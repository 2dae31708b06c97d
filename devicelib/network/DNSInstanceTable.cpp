#include "network/DNSInstanceTable.h"

#include "network/DNSPayload.h"

#include <QHostAddress>

#include <algorithm>

namespace {

bool hasSerialNumber(const DNSServiceRecord &txt)
{
    return !txt.properties.value(QStringLiteral("Serial number")).isEmpty();
}

} // namespace

bool DNSInstanceTable::Instance::mayBeGateway() const
{
    if (pointer == Pointer::Gone || (srv && srv->goodbye))
        return false;
    return !txt || (!txt->goodbye && hasSerialNumber(*txt));
}

bool DNSInstanceTable::mayTellOfGateway(const DNSServiceRecord &record)
{
    if (record.goodbye)
        return false;
    return record.kind != DNSServiceRecord::Kind::Text || hasSerialNumber(record);
}

DNSInstanceTable::Instance *DNSInstanceTable::instance(const DNSServiceRecord &record)
{
    const auto it = m_instances.find(record.key);
    if (it != m_instances.end())
        return &it.value();
    if (m_instances.size() >= MAX_INSTANCES) {
        // Only a record that may tell of a gateway takes the room of an
        // instance that cannot be one.
        const bool may = mayTellOfGateway(record);
        if (!may || m_idle.isEmpty()) {
            notHeld(record, may);
            return nullptr;
        }
        const auto idle = m_idle.begin();
        m_instances.remove(*idle);
        m_idle.erase(idle);
    }
    // Held now; should it give its room later, it is none.
    m_notHeld.remove(record.key);
    Instance &entry = m_instances[record.key];
    entry.name = record.name;
    return &entry;
}

void DNSInstanceTable::name(Instance &entry)
{
    if (entry.namedAt < 0)
        entry.namedAt = m_named++;
}

void DNSInstanceTable::hold(std::optional<DNSServiceRecord> &held, const DNSServiceRecord &record)
{
    if (!record.goodbye || !held || held->goodbye || held->dataKey == record.dataKey)
        held = record;
}

void DNSInstanceTable::address(const DNSServiceRecord &record)
{
    auto it = m_hosts.find(record.key);
    if (it == m_hosts.end()) {
        if (record.goodbye || m_hosts.size() >= MAX_HOSTS)
            return;
        it = m_hosts.insert(record.key, {});
    }
    QList<quint32> &addresses = it.value();
    if (record.goodbye)
        addresses.removeAll(record.address);
    else if (!addresses.contains(record.address) && addresses.size() < MAX_ADDRESSES_PER_HOST)
        addresses.append(record.address);
}

void DNSInstanceTable::add(const DNSPayload &message, const QString &sender)
{
    for (const DNSServiceRecord &record : message.records()) {
        if (record.kind == DNSServiceRecord::Kind::Address) {
            address(record);
            continue;
        }
        Instance *entry = instance(record);
        if (!entry)
            continue;
        switch (record.kind) {
        case DNSServiceRecord::Kind::Pointer:
            name(*entry);
            entry->pointer = record.goodbye ? Pointer::Gone : Pointer::Live;
            break;
        case DNSServiceRecord::Kind::Service: {
            name(*entry);
            const bool live = !record.goodbye;
            hold(entry->srv, record);
            if (live)
                entry->sender = sender;
            break;
        }
        case DNSServiceRecord::Kind::Text:
            hold(entry->txt, record);
            break;
        case DNSServiceRecord::Kind::Address:
            break;
        }
        if (entry->mayBeGateway())
            m_idle.remove(record.key);
        else
            m_idle.insert(record.key);
    }
}

void DNSInstanceTable::notHeld(const DNSServiceRecord &record, bool mayTellOfGateway)
{
    // A goodbye or a TXT without a serial number says the instance is none;
    // a TXT with one says it may be; a PTR or an SRV says so only first.
    const auto it = m_notHeld.find(record.key);
    if (it != m_notHeld.end()) {
        if (!mayTellOfGateway || record.kind == DNSServiceRecord::Kind::Text)
            it.value() = mayTellOfGateway;
    } else if (m_notHeld.size() < MAX_NOT_HELD_COUNTED) {
        m_notHeld.insert(record.key, mayTellOfGateway);
    }
}

int DNSInstanceTable::instancesNotHeld() const
{
    int count = 0;
    for (auto it = m_notHeld.cbegin(); it != m_notHeld.cend(); ++it) {
        if (it.value())
            ++count;
    }
    return count;
}

QList<DNSServiceInstance> DNSInstanceTable::instances() const
{
    QList<const Instance *> named;
    for (const Instance &entry : m_instances) {
        if (entry.namedAt >= 0 && entry.srv && entry.txt)
            named.append(&entry);
    }
    std::sort(named.begin(), named.end(), [](const Instance *a, const Instance *b) { return a->namedAt < b->namedAt; });
    QList<DNSServiceInstance> out;
    for (const Instance *entry : std::as_const(named)) {
        DNSServiceInstance instance;
        instance.name = entry->name;
        instance.sender = entry->sender;
        instance.goodbye = entry->pointer == Pointer::Gone || entry->srv->goodbye || entry->txt->goodbye;
        instance.properties = entry->txt->properties;
        instance.properties.insert(QStringLiteral("Port"), QString::number(entry->srv->port));
        instance.properties.insert(QStringLiteral("name"), entry->srv->targetLabel);
        if (entry->srv->targetRead) {
            for (const quint32 address : m_hosts.value(entry->srv->targetKey))
                instance.addresses.append(QHostAddress(address).toString());
        }
        out.append(instance);
    }
    return out;
}
