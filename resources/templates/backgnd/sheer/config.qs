// Sheer: everything is glass and veils. A translucent frame lets the page show through, the
// arrows and play/pause are frosted rings, the bullets sit in a frosted capsule, captions run
// across the whole width on a fading veil and the progress is a glowing streak. Control icons
// come from its own font.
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
    function readable(color, ground, ratio) {
        var step = luminance(ground) > 0.4 ? -0.05 : 0.05, p = 0;
        for (var n = 0; n < 20 && contrast(shade(color, p), ground) < ratio; n++)
            p += step;
        return shade(color, p);
    }

    var color = sixDigits(params.color || "#ffffff");
    var veil = shade(color, -0.8);
    // Signs on the tinted glass, the glass at rest and under the pointer, the caption veil and
    // the caption title on it.
    params.secondColor = contrast("#ffffff", color) >= contrast("#263238", color) ? "#ffffff" : "#263238";
    params.thirdColor = transparent(color, 0.32);
    params.glassHover = transparent(color, 0.58);
    params.fourthColor = transparent(veil, 0.78);
    params.color2 = readable(color, veil, 4.5);
    params.inkHalo = transparent(params.secondColor, 0.35);
})();

iconFont("sheer");

finalize();
