#pragma once
// The one page of the weight service: the live weight, large, for a screen
// across the office. The key comes from the page's address (/#<key>), so it
// never reaches a server log or a Referer header.

#include <QByteArray>

namespace tx::network {

QByteArray remote_page_html();

} // namespace tx::network
