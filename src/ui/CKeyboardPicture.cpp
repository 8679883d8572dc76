#include "ui/CKeyboardPicture.h"

#include "settings/KeyLayout.h"
#include "settings/VTKeys.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Short faces for the PC keys whose names are long.
QString PcKeyFace(int code)
{
    const LayoutKey* key = FindLayoutKey(code);
    if (key == nullptr)
        return {};
    QString name = QString::fromLatin1(key->name.data(), static_cast<qsizetype>(key->name.size()));
    name.replace(QStringLiteral("Numpad"), QString());
    static const QMap<QString, QString> kShort = {
        {QStringLiteral("Backspace"), QStringLiteral("Bksp")}, {QStringLiteral("PageUp"), QStringLiteral("PgUp")},
        {QStringLiteral("PageDown"), QStringLiteral("PgDn")},  {QStringLiteral("PrintScreen"), QStringLiteral("Prt")},
        {QStringLiteral("ScrollLock"), QStringLiteral("Scr")}, {QStringLiteral("NumLock"), QStringLiteral("Num")},
        {QStringLiteral("CapsLock"), QStringLiteral("Caps")},  {QStringLiteral("Insert"), QStringLiteral("Ins")},
        {QStringLiteral("Delete"), QStringLiteral("Del")},     {QStringLiteral("Pause"), QStringLiteral("Brk")},
        {QStringLiteral("Return"), QStringLiteral("Enter")},   {QStringLiteral("Enter"), QStringLiteral("Ent")},
        {QStringLiteral("Multiply"), QStringLiteral("*")},
        {QStringLiteral("Add"), QStringLiteral("+")},          {QStringLiteral("Subtract"), QStringLiteral("-")},
        {QStringLiteral("Divide"), QStringLiteral("/")},       {QStringLiteral("Decimal"), QStringLiteral(".")},
        {QStringLiteral("Left"), QStringLiteral("\u2190")},    {QStringLiteral("Up"), QStringLiteral("\u2191")},
        {QStringLiteral("Right"), QStringLiteral("\u2192")},   {QStringLiteral("Down"), QStringLiteral("\u2193")},
    };
    return kShort.value(name, name);
}

QString VtKeyFace(int key)
{
    const std::string_view name = VtKeyName(key);
    QString face = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    face.replace(QStringLiteral("Numpad "), QString());
    static const QMap<QString, QString> kShort = {
        {QStringLiteral("Backspace"), QStringLiteral("<X]")},  {QStringLiteral("Left Shift"), QStringLiteral("Shift")},
        {QStringLiteral("Right Shift"), QStringLiteral("Shift")}, {QStringLiteral("Caps Lock"), QStringLiteral("Lock")},
        {QStringLiteral("Left Compose"), QStringLiteral("Comp")}, {QStringLiteral("Right Compose"), QStringLiteral("Comp")},
        {QStringLiteral("Left Alt"), QStringLiteral("Alt")},    {QStringLiteral("Right Alt"), QStringLiteral("Alt")},
        {QStringLiteral("Subtract"), QStringLiteral("-")},      {QStringLiteral("Decimal"), QStringLiteral(".")},
        {QStringLiteral("Return"), QStringLiteral("Ret")},      {QStringLiteral("Remove"), QStringLiteral("Rem")},
        {QStringLiteral("Enter"), QStringLiteral("Ent")},
        {QStringLiteral("Insert"), QStringLiteral("Ins")},      {QStringLiteral("Select"), QStringLiteral("Sel")},
        {QStringLiteral("Left"), QStringLiteral("\u2190")},     {QStringLiteral("Up"), QStringLiteral("\u2191")},
        {QStringLiteral("Right"), QStringLiteral("\u2192")},    {QStringLiteral("Down"), QStringLiteral("\u2193")},
    };
    return kShort.value(face, face);
}

} // namespace

CKeyboardPicture::CKeyboardPicture(std::span<const KeyRect> rects, QSize size, KeyName name, QWidget* parent)
    : QWidget(parent), m_rects(rects), m_size(size), m_name(std::move(name))
{
    setFixedSize(size);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CKeyboardPicture* CKeyboardPicture::PcKeyboard(QWidget* parent)
{
    return new CKeyboardPicture(Layout0Rects(), {kLayout0Width, kLayout0Height}, PcKeyFace, parent);
}

CKeyboardPicture* CKeyboardPicture::VtKeyboard(QWidget* parent)
{
    return new CKeyboardPicture(VtKeyboardRects(), {kVtKeyboardWidth, kVtKeyboardHeight}, VtKeyFace, parent);
}

void CKeyboardPicture::SetKeyColour(int key, QColor colour)
{
    if (colour == kKeyUp)
        m_colours.remove(key);
    else
        m_colours.insert(key, colour);
    update();
}

QPoint CKeyboardPicture::KeyCentre(int key) const
{
    const KeyRect* rect = RectOfKey(m_rects, key);
    return rect == nullptr ? QPoint() : QPoint(rect->left + rect->width / 2, rect->top + rect->height / 2);
}

// The largest of the face sizes at which `text` fits on one line in `width` pixels.
QFont CKeyboardPicture::FaceFont(const QString& text, int width) const
{
    QFont face = font();
    for (int pixels : {8, 7, 6}) {
        face.setPixelSize(pixels);
        if (QFontMetrics(face).horizontalAdvance(text) <= width)
            break;
    }
    return face;
}

void CKeyboardPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(96, 96, 96));
    for (const KeyRect& key : m_rects) {
        const QRect box(key.left, key.top, key.width, key.height);
        painter.fillRect(box, KeyColour(key.key));
        painter.setPen(Qt::black);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        const QString name = m_name(key.key);
        const QRect face = box.adjusted(1, 1, -1, -1);
        painter.setFont(FaceFont(name, face.width()));
        painter.drawText(face, Qt::AlignCenter, name);
    }
}

void CKeyboardPicture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    if (const int key = KeyAt(m_rects, at.x(), at.y()); key != 0)
        emit keyPressed(key);
}
