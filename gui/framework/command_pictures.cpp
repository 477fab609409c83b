/*
 * Renders the button drawings from SVG resources and caches each pixmap, so a position is drawn
 * once per size; commandPictureFor reaches the same cache through a command id.
 */
#include "framework/command_pictures.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include "app/button_lists.h"

namespace tarvelo::gui {

QPixmap commandPicture(int position, int sizeId)
{
    static QHash<int, QPixmap> cache;
    if (position < 0 || position >= app::kPictureCount)
        return {};
    // Unique while positions stay below 100: size 201 with position 7 gives 20107.
    const int key = sizeId * 100 + position;
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const app::PixelSize size = app::pictureSize(sizeId);
    QSvgRenderer renderer(QStringLiteral(":/tarvelo/pictures/%1.svg").arg(position, 2, 10, QLatin1Char('0')));
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // The pixmap holds device pixels, but once its ratio is set the painter below works in logical
    // units.
    QPixmap pixmap(QSize(size.width, size.height) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    // A drawing that fails to load leaves a transparent pixmap, which is cached like the rest.
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size.width, size.height));
    }
    cache.insert(key, pixmap);
    return pixmap;
}

QPixmap commandPictureFor(int commandId, int sizeId)
{
    return commandPicture(app::picturePosition(commandId), sizeId);
}

} // namespace tarvelo::gui
