#pragma once
// A keyboard picture drawn from a table of key rectangles (settings/KeyPictures.h): each key
// a light grey face with its name, in a colour of its own where one is set. Pressing the
// left button on a key reports it. The key-map page shows the PC keyboard with it; "Map to
// VT Key" and the VT keyboard tool window show the VT keyboard. UI thread.

#include "settings/KeyPictures.h"

#include <QColor>
#include <QMap>
#include <QWidget>

#include <functional>
#include <span>

class CKeyboardPicture : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kKeyUp{192, 192, 192};
    static inline const QColor kKeyPressed{255, 255, 0};
    static inline const QColor kKeyLatched{255, 0, 0};

    using KeyName = std::function<QString(int key)>;
    CKeyboardPicture(std::span<const KeyRect> rects, QSize size, KeyName name, QWidget* parent = nullptr);

    // The PC keyboard of layout 0 and the VT keyboard.
    static CKeyboardPicture* PcKeyboard(QWidget* parent = nullptr);
    static CKeyboardPicture* VtKeyboard(QWidget* parent = nullptr);

    // A key's face colour; kKeyUp clears it.
    void SetKeyColour(int key, QColor colour);
    QColor KeyColour(int key) const { return m_colours.value(key, kKeyUp); }
    // The point inside `key` (its last rectangle's centre); a null point when it has none.
    QPoint KeyCentre(int key) const;
    std::span<const KeyRect> Rects() const { return m_rects; }

    QSize sizeHint() const override { return m_size; }

signals:
    void keyPressed(int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QFont FaceFont(const QString& text, int width) const;

    std::span<const KeyRect> m_rects;
    QSize m_size;
    KeyName m_name;
    QMap<int, QColor> m_colours;
};
