// Absent: no box around anything. The picture carries a hairline passe-partout, the arrows and
// play/pause are thin strokes, the bullets are slide numbers and the captions stand free on a
// soft halo. Control icons come from its own font.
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

    var color = sixDigits(params.color || "#ffffff");
    // Strokes and text lie on the picture itself: a halo of the opposite lightness keeps them
    // readable on any photograph.
    var light = luminance(color) > 0.18;
    params.secondColor = light ? "#000000" : "#ffffff";
    params.thirdColor = transparent(color, 0.72);
    params.fourthColor = transparent(params.secondColor, light ? 0.6 : 0.75);
    params.color2 = transparent(params.secondColor, light ? 0.45 : 0.55);
    params.veil = transparent(params.secondColor, light ? 0.62 : 0.72);
})();

iconFont("absent");

finalize();
