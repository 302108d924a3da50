/*
 * Gives names integer ids and turns ids into drawables. Ids come from registration, from a fixed
 * table of system icons, or from the first lookup of a packaged image, which records its file path
 * for later. GetDrawable tries a registered factory, then a recorded path, then the system icon,
 * which comes from the desktop theme or, failing that, from a glyph painted here. The id, name,
 * path and factory maps share one mutex, which callers of Allocate must already hold.
 */
#include "platform/content/Resources.h"

#include <cmath>

#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Drawable.h"

namespace Tavro::Platform {

namespace {

// Ties an id to the name that lookups use and to the separate name asked of the desktop icon
// theme.
struct SystemIcon {
    int id;
    const char* name;
    const char* themeName;
};

constexpr SystemIcon SystemIcons[] = {
    {Resources::DrawableCheckboxOffBackground, "checkbox_off_background", "checkbox"},
    {Resources::DrawableCheckboxOnBackground, "checkbox_on_background", "checkbox-checked"},
    {Resources::DrawableIcMediaFf, "ic_media_ff", "media-seek-forward"},
    {Resources::DrawableIcMediaNext, "ic_media_next", "media-skip-forward"},
    {Resources::DrawableIcMediaPause, "ic_media_pause", "media-playback-pause"},
    {Resources::DrawableIcMediaPlay, "ic_media_play", "media-playback-start"},
    {Resources::DrawableIcMediaPrevious, "ic_media_previous", "media-skip-backward"},
    {Resources::DrawableIcMediaRew, "ic_media_rew", "media-seek-backward"},
    {Resources::DrawableIcInputAdd, "ic_input_add", "list-add"},
    {Resources::DrawableIcMenuAdd, "ic_menu_add", "list-add"},
    {Resources::DrawableIcMenuCloseClearCancel, "ic_menu_close_clear_cancel", "window-close"},
    {Resources::DrawableIcMenuDelete, "ic_menu_delete", "edit-delete"},
    {Resources::DrawableIcMenuEdit, "ic_menu_edit", "document-edit"},
    {Resources::DrawableIcMenuGallery, "ic_menu_gallery", "image-x-generic"},
    {Resources::DrawableIcMenuInfoDetails, "ic_menu_info_details", "dialog-information"},
    {Resources::DrawableIcMenuPreferences, "ic_menu_preferences", "preferences-system"},
    {Resources::DrawableIcMenuRevert, "ic_menu_revert", "edit-undo"},
    {Resources::DrawableIcMenuRotate, "ic_menu_rotate", "view-refresh"},
    {Resources::DrawableIcMenuSave, "ic_menu_save", "document-save"},
    {Resources::DrawableIcMenuSearch, "ic_menu_search", "edit-find"},
    {Resources::DrawableIcMenuView, "ic_menu_view", "view-list"},
    {Resources::DrawableStatSysDownload, "stat_sys_download", "go-down"},
    {Resources::DrawableIcMenuSortAlphabetically, "ic_menu_sort_alphabetically", "view-sort-ascending"},
};

// The result points into the constant table, so it stays valid for the whole run and needs no
// lock; null means the id is not a system icon.
const SystemIcon* FindSystemIcon(int id) {
    for (const auto& icon : SystemIcons) {
        if (icon.id == id) return &icon;
    }
    return nullptr;
}

// Drawn stand-in when the icon theme lacks an icon: a simple glyph in white.
class GlyphDrawable final : public Drawable {
public:
    explicit GlyphDrawable(int id) : m_id(id) {}
    // Matches the 48 by 48 pixmap requested from the theme, so layouts see the same nominal size
    // whichever source is used. Drawing itself scales to the bounds.
    int GetIntrinsicWidth() const override { return 48; }
    int GetIntrinsicHeight() const override { return 48; }
    void Draw(Canvas& canvas) override {
        const Rect& b = GetBounds();
        QPainter* p = canvas.Painter();
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        // Multiplies into the painter's current opacity rather than replacing it, so an enclosing
        // fade still applies: alpha 51 under an opacity of 0.5 gives 0.1.
        p->setOpacity(p->opacity() * GetAlpha() / 255.0);
        // Glyphs are laid out in the middle 60% of the bounds, leaving a margin for the stroke.
        // With bounds 48 wide starting at 0, r runs from 9.6 to 38.4.
        const QRectF r(b.Left + b.Width() * 0.2, b.Top + b.Height() * 0.2, b.Width() * 0.6, b.Height() * 0.6);
        // The stroke is a twelfth of the width, 4 at 48, and stays at 2 for widths below 24 so
        // small icons remain visible. The round cap also matters for drawPoint below, which paints
        // a dot as wide as the pen.
        p->setPen(QPen(Qt::white, std::max(2.0, b.Width() / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Filled shapes rely on this brush; outline shapes have to switch it off, or they would
        // come out as solid white blobs.
        p->setBrush(Qt::white);
        QPainterPath path;
        switch (m_id) {
            case Resources::DrawableIcMediaPlay:
                path.moveTo(r.topLeft());
                path.lineTo(r.right(), r.center().y());
                path.lineTo(r.bottomLeft());
                path.closeSubpath();
                p->drawPath(path);
                break;
            case Resources::DrawableIcMediaPause:
                p->drawRect(QRectF(r.left(), r.top(), r.width() * 0.3, r.height()));
                p->drawRect(QRectF(r.right() - r.width() * 0.3, r.top(), r.width() * 0.3, r.height()));
                break;
            case Resources::DrawableIcMenuSearch:
                p->setBrush(Qt::NoBrush);
                p->drawEllipse(QRectF(r.left(), r.top(), r.width() * 0.65, r.height() * 0.65));
                // The handle starts at 55% because the lens, 65% across, meets the diagonal at
                // about 0.325 + 0.325 × 0.707 = 0.555, so the line begins right at the rim.
                p->drawLine(QPointF(r.left() + r.width() * 0.55, r.top() + r.height() * 0.55), r.bottomRight());
                break;
            case Resources::DrawableIcMenuAdd:
            case Resources::DrawableIcInputAdd:
                p->drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
                p->drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
                break;
            case Resources::DrawableIcMenuCloseClearCancel:
            case Resources::DrawableIcMenuDelete:
                p->drawLine(r.topLeft(), r.bottomRight());
                p->drawLine(r.topRight(), r.bottomLeft());
                break;
            case Resources::DrawableIcMediaNext:
            case Resources::DrawableIcMediaPrevious: {
                // A triangle against a bar, pointing the way it skips.
                const bool next = m_id == Resources::DrawableIcMediaNext;
                // The tip stops 20% short of the edge to leave room for the 12% bar. For next, the
                // tip is at 0.8 of the width and the bar spans 0.88 to 1; for previous, the bar
                // spans 0 to 0.12 and the tip is at 0.2.
                const qreal tip = next ? r.right() - r.width() * 0.2 : r.left() + r.width() * 0.2;
                const qreal base = next ? r.left() : r.right();
                path.moveTo(base, r.top());
                path.lineTo(tip, r.center().y());
                path.lineTo(base, r.bottom());
                path.closeSubpath();
                p->drawPath(path);
                const qreal bar = next ? r.right() - r.width() * 0.12 : r.left();
                p->drawRect(QRectF(bar, r.top(), r.width() * 0.12, r.height()));
                break;
            }
            case Resources::DrawableIcMediaFf:
            case Resources::DrawableIcMediaRew: {
                // Two triangles, pointing the way it winds.
                const bool forward = m_id == Resources::DrawableIcMediaFf;
                // Each pass fills one half of r, left then right. Swapping left and right in the
                // points mirrors the triangle without moving it to the other half.
                for (int half = 0; half < 2; ++half) {
                    const qreal left = r.left() + half * r.width() / 2;
                    const qreal right = left + r.width() / 2;
                    QPainterPath triangle;
                    triangle.moveTo(forward ? left : right, r.top() + r.height() * 0.1);
                    triangle.lineTo(forward ? right : left, r.center().y());
                    triangle.lineTo(forward ? left : right, r.bottom() - r.height() * 0.1);
                    triangle.closeSubpath();
                    p->drawPath(triangle);
                }
                break;
            }
            case Resources::DrawableIcMenuRevert:
            case Resources::DrawableIcMenuRotate: {
                // An open circle with an arrow head: back to the start, or round again.
                p->setBrush(Qt::NoBrush);
                const bool back = m_id == Resources::DrawableIcMenuRevert;
                // Qt counts arc angles in sixteenths of a degree, counterclockwise from three
                // o'clock. Revert runs from 120 through 300 degrees to 60, rotate from 60 back to
                // 120, so both leave the same 60-degree gap at the top.
                p->drawArc(r, (back ? 120 : 60) * 16, (back ? 300 : -300) * 16);
                // This is where the arc starts: at 120 degrees x is 0.5 + 0.5 × cos 120° = 0.25
                // and y is 0.5 − 0.5 × sin 120° ≈ 0.07 of r. Changing the start angle means moving
                // this point too.
                const QPointF end(back ? r.left() + r.width() * 0.25 : r.right() - r.width() * 0.25, r.top() + r.height() * 0.07);
                const qreal dx = back ? r.width() * 0.28 : -r.width() * 0.28;
                p->drawLine(end, QPointF(end.x() + dx, end.y() - r.height() * 0.05));
                p->drawLine(end, QPointF(end.x() + dx * 0.3, end.y() + r.height() * 0.28));
                break;
            }
            case Resources::DrawableIcMenuView: {
                // An eye.
                p->setBrush(Qt::NoBrush);
                QPainterPath eye;
                eye.moveTo(r.left(), r.center().y());
                // A quadratic curve reaches only halfway to its control point, so the lid peaks a
                // quarter of the height below the top of r, not at the top.
                eye.quadTo(r.center().x(), r.top(), r.right(), r.center().y());
                eye.quadTo(r.center().x(), r.bottom(), r.left(), r.center().y());
                p->drawPath(eye);
                p->setBrush(Qt::white);
                p->drawEllipse(r.center(), r.width() * 0.12, r.width() * 0.12);
                break;
            }
            case Resources::DrawableIcMenuInfoDetails:
                p->setBrush(Qt::NoBrush);
                p->drawEllipse(r);
                p->drawLine(QPointF(r.center().x(), r.center().y() - r.height() * 0.05),
                            QPointF(r.center().x(), r.bottom() - r.height() * 0.25));
                p->drawPoint(QPointF(r.center().x(), r.top() + r.height() * 0.28));
                break;
            case Resources::DrawableStatSysDownload:
                p->drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom() - r.height() * 0.25));
                p->drawLine(QPointF(r.left() + r.width() * 0.2, r.center().y()), QPointF(r.center().x(), r.bottom() - r.height() * 0.25));
                p->drawLine(QPointF(r.right() - r.width() * 0.2, r.center().y()), QPointF(r.center().x(), r.bottom() - r.height() * 0.25));
                p->drawLine(r.bottomLeft(), r.bottomRight());
                break;
            case Resources::DrawableCheckboxOffBackground:
            case Resources::DrawableCheckboxOnBackground:
                p->setBrush(Qt::NoBrush);
                p->drawRoundedRect(r, r.width() * 0.12, r.width() * 0.12);
                // Both states share the box, so only the tick tells them apart.
                if (m_id == Resources::DrawableCheckboxOnBackground) {
                    p->drawLine(QPointF(r.left() + r.width() * 0.2, r.center().y()),
                                QPointF(r.left() + r.width() * 0.42, r.bottom() - r.height() * 0.22));
                    p->drawLine(QPointF(r.left() + r.width() * 0.42, r.bottom() - r.height() * 0.22),
                                QPointF(r.right() - r.width() * 0.18, r.top() + r.height() * 0.22));
                }
                break;
            case Resources::DrawableIcMenuSortAlphabetically:
                for (int line = 0; line < 3; ++line) {
                    // The three lines sit at 0.2, 0.5 and 0.8 of the height and grow to 0.4, 0.7
                    // and 1.0 of the width.
                    const qreal y = r.top() + r.height() * (0.2 + line * 0.3);
                    p->drawLine(QPointF(r.left(), y), QPointF(r.left() + r.width() * (0.4 + line * 0.3), y));
                }
                break;
            case Resources::DrawableIcMenuEdit:
                p->drawLine(QPointF(r.left() + r.width() * 0.15, r.bottom() - r.height() * 0.15),
                            QPointF(r.right() - r.width() * 0.1, r.top() + r.height() * 0.1));
                p->drawLine(r.bottomLeft(), QPointF(r.left() + r.width() * 0.3, r.bottom()));
                break;
            case Resources::DrawableIcMenuSave:
                p->setBrush(Qt::NoBrush);
                p->drawRect(r);
                p->drawRect(QRectF(r.left() + r.width() * 0.25, r.top(), r.width() * 0.5, r.height() * 0.3));
                break;
            case Resources::DrawableIcMenuGallery:
                p->setBrush(Qt::NoBrush);
                p->drawRect(r);
                // The two-peaked skyline is left open, and with no brush only its line is drawn
                // inside the frame.
                path.moveTo(r.left(), r.bottom());
                path.lineTo(r.left() + r.width() * 0.35, r.center().y());
                path.lineTo(r.left() + r.width() * 0.6, r.bottom() - r.height() * 0.25);
                path.lineTo(r.left() + r.width() * 0.75, r.center().y() + r.height() * 0.1);
                path.lineTo(r.right(), r.bottom());
                p->drawPath(path);
                break;
            case Resources::DrawableIcMenuPreferences:
                // A gear: a ring with eight teeth.
                p->setBrush(Qt::NoBrush);
                p->drawEllipse(r.center(), r.width() * 0.3, r.width() * 0.3);
                for (int tooth = 0; tooth < 8; ++tooth) {
                    // Eighth turns: tooth 1 is at 45 degrees, tooth 2 at 90. Both axes scale by
                    // the width, so the gear stays round even when the bounds are not square.
                    const double angle = tooth * 3.14159265358979 / 4;
                    const QPointF inner(r.center().x() + std::cos(angle) * r.width() * 0.3,
                                        r.center().y() + std::sin(angle) * r.width() * 0.3);
                    const QPointF outer(r.center().x() + std::cos(angle) * r.width() * 0.5,
                                        r.center().y() + std::sin(angle) * r.width() * 0.5);
                    p->drawLine(inner, outer);
                }
                break;
            default:
                p->setBrush(Qt::NoBrush);
                p->drawEllipse(r);
                p->drawPoint(r.center());
                break;
        }
        // Undoes the pen, brush, opacity and antialiasing changes; the painter belongs to the
        // canvas, and later drawing would inherit them otherwise.
        p->restore();
    }

private:
    int m_id;
};

}  // namespace

Resources& Resources::Instance() {
    static Resources resources;
    return resources;
}

// Does not lock; the caller must hold m_mutex. A known type and name pair gets its existing id
// back, so registering twice is harmless. The same name under two types counts as two resources.
int Resources::Allocate(const std::string& name, const std::string& type) {
    auto key = std::make_pair(type, name);
    if (auto it = m_ids.find(key); it != m_ids.end()) return it->second;
    int base = 0x7F010000;
    if (type == "id") base = 0x7F080000;
    else if (type == "drawable") base = 0x7F020000;
    else if (type == "layout") base = 0x7F0B0000;
    else if (type == "string") base = 0x7F0F0000;
    // The counter is raised before use, so the first "string" becomes 0x7F0F0001. No id is ever 0,
    // which GetIdentifier returns for "not found".
    const int id = base + (++m_nextByType[type]);
    m_ids[key] = id;
    m_names[id] = key;
    return id;
}

// Registered names are checked first, so registering a drawable under a system icon's name hides
// that icon from lookups by name. The last argument is ignored.
int Resources::GetIdentifier(const std::string& name, const std::string& type, const std::string&) const {
    if (name.empty()) return 0;
    std::lock_guard lock(m_mutex);
    if (auto it = m_ids.find(std::make_pair(type, name)); it != m_ids.end()) return it->second;
    if (type == "drawable") {
        for (const auto& icon : SystemIcons) {
            if (name == icon.name) return icon.id;
        }
        // Packaged images: Qt resources under :/drawable.
        const QString path = QStringLiteral(":/drawable/%1.png").arg(QString::fromStdString(name));
        if (QFile::exists(path)) {
            // A lookup is const to callers but must remember the id it hands out, so that
            // GetDrawable and GetResourceName understand it later. The lock taken above covers
            // these writes, and the next lookup of the name ends at m_ids without touching the
            // file.
            auto* self = const_cast<Resources*>(this);
            const int id = self->Allocate(name, type);
            self->m_paths[id] = path.toStdString();
            return id;
        }
    }
    return 0;
}

int Resources::RegisterIdentifier(const std::string& name, const std::string& type) {
    std::lock_guard lock(m_mutex);
    return Allocate(name, type);
}

// Gives the bare name without its type, as keys are stored type first and name second.
std::optional<std::string> Resources::GetResourceName(int id) const {
    std::lock_guard lock(m_mutex);
    if (auto it = m_names.find(id); it != m_names.end()) return it->second.second;
    if (auto icon = FindSystemIcon(id)) return std::string(icon->name);
    return std::nullopt;
}

// Registering a name again keeps its id and replaces the factory, so ids already handed out
// produce the new drawable.
int Resources::RegisterDrawable(const std::string& name, DrawableFactory factory) {
    std::lock_guard lock(m_mutex);
    const int id = Allocate(name, "drawable");
    m_factories[id] = std::move(factory);
    return id;
}

// The path is stored unchecked; a file that cannot be decoded shows up only as a null drawable
// later. A factory registered under the same name still takes precedence in GetDrawable.
int Resources::RegisterDrawableFile(const std::string& name, std::string path) {
    std::lock_guard lock(m_mutex);
    const int id = Allocate(name, "drawable");
    m_paths[id] = std::move(path);
    return id;
}

// Covers registered files and packaged images already looked up by name; a system icon or a
// drawable with only a factory has no path.
std::optional<std::string> Resources::GetDrawablePath(int id) const {
    std::lock_guard lock(m_mutex);
    if (auto it = m_paths.find(id); it != m_paths.end()) return it->second;
    return std::nullopt;
}

std::optional<std::string> Resources::SystemDrawableName(int id) {
    if (auto icon = FindSystemIcon(id)) return std::string(icon->name);
    return std::nullopt;
}

// Copies the factory and path under the lock, then works without it, so slow decoding or a factory
// that calls back into Resources does not run while the maps are held.
std::shared_ptr<Drawable> Resources::GetDrawable(int id) const {
    DrawableFactory factory;
    std::optional<std::string> path;
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_factories.find(id); it != m_factories.end()) factory = it->second;
        if (auto it = m_paths.find(id); it != m_paths.end()) path = it->second;
    }
    if (factory) return factory();
    if (path) {
        auto bitmap = BitmapFactory::DecodeFile(*path);
        // A failed decode ends here with null; it does not fall back to an icon.
        return bitmap ? std::make_shared<BitmapDrawable>(bitmap) : nullptr;
    }
    if (auto icon = FindSystemIcon(id)) {
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(icon->themeName));
        if (!themed.isNull()) {
            const QPixmap pixmap = themed.pixmap(48, 48);
            // A theme can know an icon yet yield no image at this size, so the pixmap is checked
            // as well before the drawn glyph is ruled out.
            if (!pixmap.isNull()) return std::make_shared<BitmapDrawable>(Bitmap::FromImage(pixmap.toImage()));
        }
        return std::make_shared<GlyphDrawable>(id);
    }
    return nullptr;
}

}  // namespace Tavro::Platform
