#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace Lumarail {

class ColorField;
class QLabelEx;
class SettingsForm;
class SizeField;

// The widgets of the properties dialog's General page, named as the rest of the program
// names them.
struct GeneralFields
{
    QCheckBox *cbFullWidth = nullptr;
    QCheckBox *cbShowHover = nullptr;
    QCheckBox *cbUseControls = nullptr;
    QCheckBox *cbPausePlay = nullptr;
    QCheckBox *cbUseCaptions = nullptr;
    QGroupBox *grDescriptionPos = nullptr;
    QRadioButton *rbBottomRight = nullptr;
    QRadioButton *rbBottomLeft = nullptr;
    QRadioButton *rbCenter = nullptr;
    QRadioButton *rbTopLeft = nullptr;
    QRadioButton *rbTopRight = nullptr;
    QCheckBox *cbNoFrame = nullptr;
    QGroupBox *gbNav = nullptr;
    QComboBox *cbBullPosition = nullptr;
    QCheckBox *cbTooltips = nullptr;
    QGroupBox *gbSize = nullptr;
    SizeField *thumbSize = nullptr;
    QComboBox *cbThumbRes = nullptr;
    QSpinBox *edThumbWidth = nullptr;
    QSpinBox *edThumbHeight = nullptr;
    QLineEdit *edGalleryName = nullptr;
    QCheckBox *cbAutoPlay = nullptr;
    QCheckBox *cbOneLoop = nullptr;
    QCheckBox *cbPageColorDefault = nullptr;
    ColorField *pageColour = nullptr;
    QLabelEx *lblPageColor = nullptr;
    QLineEdit *edPageColor = nullptr;
    QCheckBox *cbSound = nullptr;
    QLineEdit *edSoundFileName = nullptr;
    QPushButton *btnSelectSoundFile = nullptr;
    QCheckBox *cbRelative = nullptr;
    ColorField *templateColour = nullptr;
    QLabelEx *lblTemplateColor = nullptr;
    QLineEdit *edTemplateColor = nullptr;
    QCheckBox *cbIESupport = nullptr;
    QCheckBox *cbTouch = nullptr;
    QCheckBox *cbResponsive = nullptr;
    QCheckBox *cbFontImport = nullptr;
};

// General: the slider's behaviour, navigation, thumbnails, title, page and skin colours,
// sound and the output options.
class GeneralPage final : public QWidget
{
    Q_OBJECT

public:
    // Builds the widgets into `fields`, which must outlive the page.
    GeneralPage(GeneralFields &fields, QWidget *parent = nullptr);

    void declareRows(SettingsForm &form);
    // The thumbnail size presets; "?" is computed from the aspect ratio.
    static QStringList thumbPresets();

private:
    void wireEnabling();

    GeneralFields &m_f;
};

} // namespace Lumarail
