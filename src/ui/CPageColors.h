#pragma once
// "Color Map", "Palette" and "Buttons": the settings sheet's pages that edit arrays. Each
// keeps its values while the sheet is open and writes them back on save. UI thread.

#include "ui/CSettingsPage.h"

#include <QColor>

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;

// The 16 palette colours in a row; a click chooses one.
class CColourStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColours = 16;
    static constexpr int kCell = 20;

    explicit CColourStrip(QWidget* parent = nullptr);
    void SetColours(const std::array<QColor, kColours>& colours);
    QColor Colour(int index) const { return m_colours[index]; }
    int Current() const { return m_current; }
    void SetCurrent(int index);   // -1: none
    QPoint CellCentre(int index) const { return {index * kCell + kCell / 2, kCell / 2}; }
    QSize sizeHint() const override { return {kColours * kCell, kCell}; }

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::array<QColor, kColours> m_colours{};
    int m_current = -1;
};

// The palette's 16 colours as the view draws them, from a "Palette" block.
std::array<QColor, CColourStrip::kColours> PaletteColours(const uint8_t* palette);

class CPageColorMap : public CSettingsPage {
    Q_OBJECT
public:
    // Attribute bits of an entry, in the order of the check boxes.
    static constexpr std::array<int, 4> kAttributeBits = {1, 2, 8, 4};   // bold, underline, inverse, blink

    explicit CPageColorMap(SettingsWork& work, QWidget* parent = nullptr);
    void Load() override;
    void Save() override;

    QListWidget* Entries() const { return m_entries; }
    // Selects the entry for attribute combination k (0..15), showing it first if need be.
    void SelectEntry(int k);
    QCheckBox* Attribute(int i) const { return m_attributes[i]; }
    QCheckBox* MappedBox() const { return m_mapped; }
    QCheckBox* DisplayAttribute() const { return m_displayAttr; }
    CColourStrip* Foreground() const { return m_fore; }
    CColourStrip* Background() const { return m_back; }
    QPushButton* ClearButton() const { return m_clear; }

private:
    int CurrentEntry() const;
    void ListEntries();
    void ShowEntry();
    void StoreEntry();

    std::array<QCheckBox*, 4> m_attributes{};
    QListWidget* m_entries;
    QCheckBox* m_mapped;
    CColourStrip* m_fore;
    CColourStrip* m_back;
    QCheckBox* m_displayAttr;
    QPushButton* m_clear;
    std::array<uint8_t, 16> m_mappedBytes{};
    std::array<uint8_t, 16> m_foreBytes{};
    std::array<uint8_t, 16> m_backBytes{};
    std::array<uint8_t, 16> m_attrBytes{};
    bool m_showing = false;
};

class CPagePalette : public CSettingsPage {
    Q_OBJECT
public:
    static constexpr const char* kNote = "Change color #0 for screen background, and color #7 for normal text color.";

    explicit CPagePalette(SettingsWork& work, QWidget* parent = nullptr);
    void Load() override;
    QString Check() override;
    void Save() override;

    CColourStrip* Colours() const { return m_strip; }
    QSlider* Slider(int component) const { return m_sliders[component]; }
    QLineEdit* Field(int component) const { return m_fields[component]; }
    QPushButton* DefaultButton() const { return m_default; }
    void SelectColour(int index);

private:
    // Copies the fields into the entry shown; false when one holds no value from 0 to 255.
    bool StoreFields();
    void ShowColour();

    CColourStrip* m_strip;
    std::array<QSlider*, 3> m_sliders{};
    std::array<QLineEdit*, 3> m_fields{};
    QPushButton* m_default;
    std::array<uint8_t, 64> m_palette{};
    int m_index = 0;
};

class CPageButtons : public CSettingsPage {
    Q_OBJECT
public:
    explicit CPageButtons(SettingsWork& work, QWidget* parent = nullptr);
    void Load() override;
    void Save() override;

    QListWidget* Buttons() const { return m_list; }
    QLineEdit* Caption() const { return m_caption; }
    QComboBox* Action() const { return m_action; }
    QLineEdit* String() const { return m_string; }
    QPushButton* SetButton() const { return m_set; }

private:
    struct Button {
        QString caption;
        QString string;
        int action = 0;
    };
    void ShowButton(int row);
    void SetCurrent();
    QString RowText(int row) const;

    QListWidget* m_list;
    QLineEdit* m_caption;
    QComboBox* m_action;
    QLineEdit* m_string;
    QPushButton* m_set;
    std::array<Button, 32> m_buttons;
};
