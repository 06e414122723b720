#pragma once

#include <QFrame>
#include <QPointF>

class QComboBox;
class QDataWidgetMapper;
class QLabel;
class QLineEdit;

namespace Lumarail {

class FocusPicker;
class ImageListModel;
class QImageListItemDelegate;
class QPlainTextEditEx;

// The editors of the current slide below the preview: its thumbnail, title, link with target
// and description, bound to the image list through a widget mapper. Edits are written when an
// editor loses the focus (or a target is picked), through the mapper's delegate.
class ImageEditors : public QFrame
{
    Q_OBJECT

public:
    explicit ImageEditors(QWidget *parent = nullptr);

    void setModel(ImageListModel *model, QImageListItemDelegate *delegate);
    void setCurrentRow(int row);
    // Writes what the editors hold into the list now.
    void submit();
    void setThumbnail(const QImage &image);

    // The thumbnail, on which the user picks the point crops keep in view.
    FocusPicker *lblThumb;
    QLineEdit *edTitle;
    QLineEdit *leUrl;
    QComboBox *cbTarget;
    QPlainTextEditEx *pteDescription;

signals:
    // The user picked the point that crops of the slide in the row keep in view.
    void focusPicked(int row, const QPointF &point);

private:
    QDataWidgetMapper *m_mapper;
    ImageListModel *m_model = nullptr;
};

} // namespace Lumarail
