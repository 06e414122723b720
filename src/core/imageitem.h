#pragma once

#include "core/rotate.h"

#include <QDateTime>
#include <QImage>
#include <QMutex>
#include <QPointF>
#include <QSharedPointer>
#include <QSize>
#include <QString>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace Lumarail {

// One slide: where its picture comes from, its caption texts, link, rotation and list
// thumbnail. Held through shared pointers by the list model, the thumbnail workers and the
// export. The thumbnail, date and size are written by a worker thread while the interface
// thread reads them, so they sit behind a lock; the texts belong to the interface thread.
class ImageItem
{
public:
    explicit ImageItem(const QString &url);
    virtual ~ImageItem();
    Q_DISABLE_COPY(ImageItem)

    // Writes the children of one project-file "Image" element. A local picture is written
    // relative to baseFolder when that is not empty, otherwise as an absolute path.
    virtual void save(QXmlStreamWriter &writer, const QString &baseFolder) const;
    // Reads the remaining children of an "Image" element, up to its end element.
    virtual bool load(QXmlStreamReader &reader);
    virtual void createThumb(const QSize &size) = 0;
    virtual QImage getImage() const = 0;
    virtual QString imageUrl(const QSize &size) const;
    virtual QString getName() const = 0;
    virtual void setRotate(const Rotate &rotation);

    // The thumbnail turned by the item's rotation; null while there is none.
    QImage thumb() const;
    QImage rawThumb() const;
    bool loadElement(QXmlStreamReader &reader);

    QString url() const { return m_url; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }
    QString userUrl() const { return m_userUrl; }
    void setUserUrl(const QString &url) { m_userUrl = url; }
    QString userTarget() const { return m_userTarget; }
    void setUserTarget(const QString &target) { m_userTarget = target; }
    Rotate rotation() const;
    // The point of the picture that every crop of this slide keeps in view, as fractions of the
    // upright picture's width and height; the centre unless the user chose one.
    QPointF focus() const { return m_focus; }
    // Values outside 0..1 are brought to the nearest edge; anything not a number is the centre.
    void setFocus(const QPointF &focus);
    bool hasFocus() const { return m_focus != QPointF(0.5, 0.5); }
    QDateTime date() const;
    qint64 size() const;
    // True when the picture was not found where the project says it is (a moved or deleted
    // file, an address that is no local file). The slide keeps its texts and stays in the
    // list; an export refuses to run until it is found again.
    bool isMissing() const;
    void setMissing(bool missing);

protected:
    void setThumbnail(const QImage &thumb, const QDateTime &date, qint64 size);

private:
    QString m_userUrl;
    QString m_userTarget;
    const QString m_url;
    QString m_title;
    QString m_description;
    QPointF m_focus { 0.5, 0.5 };

    mutable QMutex m_lock; // guards the fields below
    QImage m_thumbnail;
    QDateTime m_date;
    Rotate m_rotation;
    qint64 m_size = 0;
    bool m_missing = false;
};

using ImageItemPtr = QSharedPointer<ImageItem>;

} // namespace Lumarail
