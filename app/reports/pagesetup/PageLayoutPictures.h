#pragma once
// The fifteen page pictures of the report composition ("Report1" ...
// "Report1234"): a page outline with one numbered block per part on it.
#include <QPixmap>
#include <QString>

namespace pagesetup {

// The picture of a key ("Report" and the part numbers of the page), drawn
// at the given size; an unknown key gives an empty page.
QPixmap PageLayoutPicture(const QString& key, const QSize& size);

} // namespace pagesetup
