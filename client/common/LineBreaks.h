#pragma once
// Removes each CR LF pair and each lone LF; a lone CR stays (feed titles, links and dates
// are stored one per line, and this is what the item file reader expects).

#include <QByteArray>
#include <QString>

namespace LineBreaks {

void strip(QString& text);
void strip(QByteArray& text);

} // namespace LineBreaks
