/*
 * Converts stored setting texts to and from values. Paths are split at a separator, and booleans
 * are the exact texts "True" and "False". Integers go through the INI file's integer reader.
 * Colours go through the settings colour formatter and parser, and fall back to an integer.
 */
#include "settings/settings_text.h"

#include "imaging/color_names.h"
#include "settings/ini_file.h"

namespace mw {

QStringList SplitText(const QString& text, QChar separator)
{
    QStringList pieces;
    QString current;
    for (QChar c : text) {
        if (c == separator) {
            pieces << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last piece is always appended, so n separators give n + 1 pieces.
    pieces << current;
    return pieces;
}

QString BoolText(bool flag)
{
    return flag ? QStringLiteral("True") : QStringLiteral("False");
}

std::optional<int> IntegerFromText(const QString& text)
{
    return IniFile::parseInteger(text);
}

QString ColorText(Color color)
{
    return QString::fromStdString(formatSettingsColor(colorValueOf(color)));
}

std::optional<Color> ColorFromText(const QString& text)
{
    std::optional<ColorValue> value = parseSettingsColor(text.toStdString());
    if (!value) {
        // parseSettingsColor reads "$" and decimal; the integer reader also takes "0x" and blanks.
        const std::optional<int> number = IntegerFromText(text);
        if (!number)
            return std::nullopt;
        // The integer becomes the raw colour value, and a negative one wraps to its unsigned
        // 32-bit pattern: -1 gives 0xFFFFFFFF.
        value = ColorValue(uint32_t(*number));
    }
    return colorOfValue(*value);
}

} // namespace mw
