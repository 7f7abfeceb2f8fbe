#pragma once
// The text forms of stored values: setting paths split into element names, booleans as
// "True"/"False", integers as the integer reader accepts them, and colours as identifiers
// ("clYellow") or "$" + eight hex digits.
#include "imaging/image.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace mw {

// Splits at every `separator`: "a\b" gives a, b; "a\" gives a and ""; "\a" gives "" and a;
// empty text gives one empty piece.
QStringList SplitText(const QString& text, QChar separator);

// "True" or "False", the only texts the readers test for.
QString BoolText(bool flag);

// Decimal with an optional sign, or "$" / "0x" + hexadecimal; nullopt on anything else.
std::optional<int> IntegerFromText(const QString& text);

// A colour identifier of the standard table when the colour has one, otherwise "$" + eight
// upper-case hex digits of the 00BBGGRR value.
QString ColorText(Color color);
// An identifier in any letter case, or an integer as IntegerFromText reads it (the 00BBGGRR
// value). System colours give the desktop's usual colour for them.
std::optional<Color> ColorFromText(const QString& text);

} // namespace mw
