#pragma once
// Button pictures: one drawing per position of the picture table, rendered
// at the three button sizes (200 small, 201 medium, 202 large).

#include <QPixmap>

namespace tarvelo::gui {

// Empty for positions without a picture (64).
QPixmap commandPicture(int position, int sizeId);
QPixmap commandPictureFor(int commandId, int sizeId);

} // namespace tarvelo::gui
