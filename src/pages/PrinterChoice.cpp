#include "pages/PrinterChoice.h"

#include "settings/CSettings.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// The record: a mark, then little-endian 32-bit fields; the rest of the setting stays zero.
constexpr std::array<uint8_t, 4> kMark = {'B', 'P', 'S', '1'};
enum Field {
    PAGE_SIZE_ID, ORIENTATION, MARGIN_LEFT, MARGIN_TOP, MARGIN_RIGHT, MARGIN_BOTTOM,
    PAGE_WIDTH, PAGE_HEIGHT, DUPLEX, COLOR_MODE, FIELD_COUNT
};
constexpr size_t kRecordSize = kMark.size() + 4 * FIELD_COUNT;
// Lengths are kept in hundredths of a millimetre.
constexpr double kUnitsPerMillimetre = 100.0;

void PutField(std::vector<uint8_t>& record, Field field, int32_t value)
{
    const size_t at = kMark.size() + 4 * static_cast<size_t>(field);
    for (int i = 0; i < 4; ++i)
        record[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

int32_t GetField(std::span<const uint8_t> record, Field field)
{
    const size_t at = kMark.size() + 4 * static_cast<size_t>(field);
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(record[at + i]) << (8 * i);
    return static_cast<int32_t>(value);
}

int32_t Units(double millimetres)
{
    return static_cast<int32_t>(millimetres * kUnitsPerMillimetre + 0.5);
}

double Millimetres(int32_t units)
{
    return units / kUnitsPerMillimetre;
}

std::vector<uint8_t> PageSetupRecord(const QPrinter& printer)
{
    std::vector<uint8_t> record(kRecordSize, 0);
    std::copy(kMark.begin(), kMark.end(), record.begin());
    const QPageLayout layout = printer.pageLayout();
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    PutField(record, PAGE_SIZE_ID, layout.pageSize().id());
    PutField(record, ORIENTATION, layout.orientation());
    PutField(record, MARGIN_LEFT, Units(margins.left()));
    PutField(record, MARGIN_TOP, Units(margins.top()));
    PutField(record, MARGIN_RIGHT, Units(margins.right()));
    PutField(record, MARGIN_BOTTOM, Units(margins.bottom()));
    PutField(record, PAGE_WIDTH, Units(size.width()));
    PutField(record, PAGE_HEIGHT, Units(size.height()));
    PutField(record, DUPLEX, printer.duplex());
    PutField(record, COLOR_MODE, printer.colorMode());
    return record;
}

QPageSize PageSizeOf(std::span<const uint8_t> record)
{
    const int32_t id = GetField(record, PAGE_SIZE_ID);
    if (id >= 0 && id < QPageSize::Custom)
        return QPageSize(static_cast<QPageSize::PageSizeId>(id));
    return QPageSize(QSizeF(Millimetres(GetField(record, PAGE_WIDTH)), Millimetres(GetField(record, PAGE_HEIGHT))),
                     QPageSize::Millimeter);
}

} // namespace

void StorePrinterChoice(const QPrinter& printer, CSettings& settings)
{
    settings.SetInt(Setting::DefaultPrinter, 0);
    settings.SetString(Setting::PrinterName, printer.printerName().toStdString());
    settings.SetString(Setting::DriverName, QPrinterInfo(printer).makeAndModel().toStdString());
    const std::vector<uint8_t> record = PageSetupRecord(printer);
    std::vector<uint8_t> block(settings.BytesLength(Setting::PrinterParam), 0);
    std::copy_n(record.begin(), std::min(record.size(), block.size()), block.begin());
    settings.SetBytes(Setting::PrinterParam, block.data(), block.size());
}

void RestorePrinterChoice(const CSettings& settings, QPrinter& printer)
{
    if (settings.GetInt(Setting::DefaultPrinter) == 0 && !settings.GetString(Setting::PrinterName).empty())
        printer.setPrinterName(QString::fromStdString(settings.GetString(Setting::PrinterName)));
    ApplyPageSetup({settings.GetBytes(Setting::PrinterParam), settings.BytesLength(Setting::PrinterParam)}, printer);
}

bool ApplyPageSetup(std::span<const uint8_t> record, QPrinter& printer)
{
    if (record.size() < kRecordSize || !std::equal(kMark.begin(), kMark.end(), record.begin()))
        return false;
    const QPageSize size = PageSizeOf(record);
    if (!size.isValid())
        return false;
    const auto orientation =
        GetField(record, ORIENTATION) == QPageLayout::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    const QMarginsF margins(Millimetres(GetField(record, MARGIN_LEFT)), Millimetres(GetField(record, MARGIN_TOP)),
                            Millimetres(GetField(record, MARGIN_RIGHT)), Millimetres(GetField(record, MARGIN_BOTTOM)));
    printer.setPageLayout(QPageLayout(size, orientation, margins, QPageLayout::Millimeter));
    printer.setDuplex(static_cast<QPrinter::DuplexMode>(std::clamp<int32_t>(GetField(record, DUPLEX), 0, 3)));
    printer.setColorMode(GetField(record, COLOR_MODE) == QPrinter::GrayScale ? QPrinter::GrayScale : QPrinter::Color);
    return true;
}
