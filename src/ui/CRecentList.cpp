#include "ui/CRecentList.h"

#include <QSettings>

QString CRecentList::ValueName(const QString& section, int index)
{
    return section + QStringLiteral("/HostMRU%1").arg(index);
}

QStringList CRecentList::LoadRecent(QSettings& profile, const QString& section)
{
    QStringList list;
    for (int i = 0; i < kSize; ++i) {
        const QString entry = profile.value(ValueName(section, i)).toString();
        if (!entry.isEmpty())
            list.append(entry);
    }
    return list;
}

void CRecentList::AddRecent(QStringList& list, const QString& entry, QSettings& profile, const QString& section)
{
    const qsizetype at = list.indexOf(entry);
    if (at != 0) {
        if (at > 0)
            list.removeAt(at);
        list.prepend(entry);
    }
    for (int i = 0; i < kSize; ++i) {
        if (i < list.size())
            profile.setValue(ValueName(section, i), list.at(i));
        else
            profile.remove(ValueName(section, i));
    }
}
