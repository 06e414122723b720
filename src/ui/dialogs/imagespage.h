#pragma once

// Full types: the fields are reached as the widgets they are.
#include "ui/widgets/effectchooser.h"
#include "ui/widgets/fontchooser.h"
#include "ui/widgets/skinlist.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMovie;
class QPushButton;
class QSlider;
class QSpinBox;

namespace Lumarail {

class ColorField;
class QLabelEx;
class SettingsForm;
class SizeField;

// The widgets of the properties dialog's Images page.
struct ImagesFields
{
    SkinList *lvImageTmpl = nullptr;
    QGroupBox *gbWatermark = nullptr;
    QCheckBox *cbWmk = nullptr;
    QLabel *lblWmkText = nullptr;
    QLineEdit *edWmk = nullptr;
    QLabel *lblWmkImage = nullptr;
    QLineEdit *edWmkImage = nullptr;
    QPushButton *btAdvanced = nullptr;
    SizeField *imageSize = nullptr;
    QComboBox *cbImageRes = nullptr;
    QSpinBox *sbImageWidth = nullptr;
    QSpinBox *sbImageHeight = nullptr;
    QCheckBox *cbAspectRatio = nullptr;
    QCheckBox *cbStretchSmall = nullptr;
    QCheckBox *cbShrinkLarge = nullptr;
    QSlider *trImageQ = nullptr;
    QLabel *label_14 = nullptr;
    EffectChooser *cbImageTemplate = nullptr;
    QLabel *lblPreview = nullptr;
    QSlider *hsSSDelay = nullptr;
    QLabel *lblSSDelay = nullptr;
    QSlider *hsSSDuration = nullptr;
    QLabel *lblSSDuration = nullptr;
    QCheckBox *cbImageColor = nullptr;
    ColorField *imageColour = nullptr;
    QLabelEx *lblImageColor = nullptr;
    QLineEdit *edImageColor = nullptr;
    FontChooser *cbFont = nullptr;
};

// Images: skin, slide size and fitting, quality, transition, timing, fill colour and font.
class ImagesPage final : public QWidget
{
    Q_OBJECT

public:
    // Builds the widgets into `fields`, which must outlive the page.
    ImagesPage(ImagesFields &fields, QWidget *parent = nullptr);

    // Reads the skins and fonts of the catalogue again.
    void refresh();
    void declareRows(SettingsForm &form);

private:
    void wireEnabling();
    void showPreview();
    // A skin brings its own font along.
    void skinChosen(int row);

    ImagesFields &m_f;
    QMovie *m_movie = nullptr;
    int m_pushedWatermark = 0;
};

} // namespace Lumarail
