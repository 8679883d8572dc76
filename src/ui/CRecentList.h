#pragma once
// Most-recently-used lists kept in the profile: up to 20 entries in a section, as values
// "HostMRU0" … "HostMRU19", most recent first.

#include <QString>
#include <QStringList>

class QSettings;

class CRecentList {
public:
    static constexpr int kSize = 20;

    // The section's non-empty entries, in stored order.
    static QStringList LoadRecent(QSettings& profile, const QString& section);
    // Moves `entry` to the front of `list` (inserting it when absent) and stores the list,
    // deleting the values beyond its end.
    static void AddRecent(QStringList& list, const QString& entry, QSettings& profile, const QString& section);

private:
    static QString ValueName(const QString& section, int index);
};
