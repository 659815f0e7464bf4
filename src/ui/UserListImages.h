#pragma once
// The pictures of the user list and the user hint (ImagesUserList), drawn in
// code: 0 user, 1 operator, 2-5 and 10-11 chat programs, 6 buddy, 7 away,
// 8 ignored, 9 muted, 12 rooms, 13 other nicks, 14 IP. Each is 16 x 16.
#include <QPixmap>

#include <vector>

/// The fifteen pictures, in image-list order; built once.
const std::vector<QPixmap>& UserListImages();

/// A 17 x 17 colour swatch for the guest colour menu items.
QPixmap ColorMenuImage(const QColor& color);
