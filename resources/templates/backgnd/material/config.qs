// Material: a raised card with round floating buttons for the arrows and play/pause, a pill
// page indicator, white caption cards and a linear progress bar. Control icons come from its
// own font.
if (!params.PageBgColor)
    params.PageBgColor = "#d7d7d7";

(function () {
    function sixDigits(color) {
        color = String(color);
        // "#abc" is short for "#aabbcc"; the common helpers read six digits only.
        if (/^#[0-9a-f]{3}$/i.test(color))
            color = color.replace(/^#(.)(.)(.)$/, "#$1$1$2$2$3$3");
        return color;
    }
    function luminance(color) {
        var c = colorChannels(color);
        for (var i = 0; i < 3; i++) {
            var v = c[i] / 255;
            c[i] = v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
        }
        return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    }
    function contrast(a, b) {
        var x = luminance(a), y = luminance(b);
        return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
    }
    // The colour darkened (on a light ground) or lightened until it stands out enough.
    function readable(color, ground, ratio) {
        var step = luminance(ground) > 0.4 ? -0.05 : 0.05, p = 0;
        for (var n = 0; n < 20 && contrast(shade(color, p), ground) < ratio; n++)
            p += step;
        return shade(color, p);
    }

    var color = sixDigits(params.color || "#3f51b5");
    var onColor = contrast("#ffffff", color) >= contrast("#212121", color) ? "#ffffff" : "#212121";
    // Icons on the buttons, the progress track, accents on the white cards, the hovered button.
    params.secondColor = onColor;
    params.thirdColor = transparent(color, 0.3);
    params.fourthColor = readable(color, "#ffffff", 3);
    params.color2 = shade(color, onColor == "#ffffff" ? 0.16 : -0.12);
})();

iconFont("material");

finalize();
