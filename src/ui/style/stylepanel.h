#pragma once

#include <QVariant>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QModelIndex;
class QMovie;
class QSpinBox;
class QStandardItemModel;

namespace Lumarail {

class ColorField;
class FontChooser;
class Gallery;
class QLabelEx;
class SizeField;
class SkinList;

// The panel beside the slide list where the slider's look is chosen: skin, the skin's colour
// (its own swatches, a colour box with a dialog, a text field), caption font, transition effect
// with its animation, and slide size (presets, custom width and height, full width). Every
// choice is written at once through the property setter (by default Gallery::setProperty; the
// window passes one that records undo steps) and announced by settingChanged(), which the
// window hands on to the preview. The window keeps the "Advanced" button below the panel.
// extractProperties() brings the widgets in line with the
// project after it was replaced or edited elsewhere.
class StylePanel final : public QWidget
{
    Q_OBJECT

public:
    using PropertySetter = std::function<void(const QString &key, const QVariant &value)>;

    explicit StylePanel(Gallery *gallery, QWidget *parent = nullptr);
    ~StylePanel() override;

    void setPropertySetter(PropertySetter setter);
    // Called around a choice that writes several keys (a skin, a size preset), so the window
    // can make them one undo step.
    void setGroupHooks(std::function<void(const QString &text)> begin, std::function<void()> end);
    // Shows the project's settings; keeps its own colour and font even when they are not the
    // skin's defaults.
    void extractProperties();

    // The size presets, then "Custom size".
    static QStringList sizeItems();
    // The tile shown for the "soon..." entries of the two lists.
    static QImage placeholderImage(
        const QSize &size, const QString &line1, const QString &line2, const QString &line3);

protected:
    // The skin's colour swatches are plain labels; their clicks are caught here.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // One project setting was changed by the user; `pictures` tells whether the slide
    // pictures change with it.
    void settingChanged(const QString &key, bool pictures);
    void helpRequested();

private:
    void fillLists();
    void changeTemplate(int row);
    void initColors();
    void setTemplateColor(const QString &colour);
    void effectClicked(const QModelIndex &index);
    void selectEffect(const QString &effect);
    void sizeIndexChanged(int index);
    void applySize();
    void sizeEdited(bool width);
    void apply(const QString &key, const QVariant &value);
    void showEffectAnimation(const QString &effect);

    Gallery *m_gallery;
    PropertySetter m_setter;
    std::function<void(const QString &text)> m_beginGroup;
    std::function<void()> m_endGroup;
    bool m_extracting = false;

    QGroupBox *m_gbSkins = nullptr;
    SkinList *m_lwTemplates = nullptr;
    QFrame *m_frColors = nullptr;
    QHBoxLayout *m_loColors = nullptr;
    ColorField *m_colour = nullptr;
    QLineEdit *m_edTemplateColor = nullptr;
    QLabelEx *m_lblTemplateColor = nullptr;
    FontChooser *m_cbFont = nullptr;
    QGroupBox *m_gbEffects = nullptr;
    QListView *m_lvEffects = nullptr;
    QStandardItemModel *m_effects = nullptr;
    QLabel *m_effectAnimation = nullptr;
    QMovie *m_movie = nullptr;
    SizeField *m_size = nullptr;
    QComboBox *m_cbImageRes = nullptr;
    QCheckBox *m_cbLayout = nullptr;
    QFrame *m_frSize = nullptr;
    QSpinBox *m_sbImageWidth = nullptr;
    QSpinBox *m_sbImageHeight = nullptr;
};

} // namespace Lumarail
