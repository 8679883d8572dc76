/*
 * Loads and saves the window profile through two tables. Each table pairs a key under "Window/"
 * with a member pointer, so Load and Save walk the same keys. Flags are stored as 1 or 0, and a
 * flag whose saved field is false is only read.
 */
#include "ui/CWindowProfile.h"

#include <QSettings>

namespace {

struct IntValue {
    const char* key;
    int CWindowProfile::*member;
};
struct FlagValue {
    const char* key;
    bool CWindowProfile::*member;
    bool saved;
};

constexpr IntValue kInts[] = {{"width", &CWindowProfile::width}, {"height", &CWindowProfile::height}};
constexpr FlagValue kFlags[] = {
    {"maximized", &CWindowProfile::maximized, true}, {"menu", &CWindowProfile::menu, false},
    {"toolbar", &CWindowProfile::toolBar, true},     {"statusbar", &CWindowProfile::statusBar, true},
    {"buttonbar", &CWindowProfile::buttonBar, true}, {"chatline", &CWindowProfile::chatLine, true},
};

const QString kSection = QStringLiteral("Window/");

} // namespace

CWindowProfile CWindowProfile::Load(QSettings& profile)
{
    CWindowProfile values;
    for (const IntValue& v : kInts)
        values.*v.member = profile.value(kSection + v.key, values.*v.member).toInt();
    for (const FlagValue& f : kFlags)
        values.*f.member = profile.value(kSection + f.key, values.*f.member ? 1 : 0).toInt() != 0;
    return values;
}

void CWindowProfile::Save(QSettings& profile) const
{
    for (const IntValue& v : kInts)
        profile.setValue(kSection + v.key, this->*v.member);
    for (const FlagValue& f : kFlags)
        if (f.saved)
            profile.setValue(kSection + f.key, this->*f.member ? 1 : 0);
}

void CWindowProfile::SetSize(QSize size)
{
    // The stored size is one larger than the real one, and Size() takes the one away again: a 619
    // x 459 window is stored as 620 x 460.
    width = size.width() + 1;
    height = size.height() + 1;
}
