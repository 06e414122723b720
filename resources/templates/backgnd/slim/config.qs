// Slim: the controls leave the picture for a slim bar beneath it, like a player's: play/pause
// on the left, the bullets as one segmented line, the arrows paired on the right. Captions are
// narrow ruled notes. Control icons come from its own font.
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
    // A light colour sits on a near-black bar, a dark one on a near-white bar.
    var darkBar = luminance(color) > 0.3;
    params.secondColor = darkBar ? "#141414" : "#f5f5f5";
    params.inkColor = darkBar ? "#ffffff" : "#141414";
    // Controls in the main colour, the unlit segments, the captions' ground.
    params.fourthColor = readable(color, params.secondColor, 3);
    params.thirdColor = transparent(params.inkColor, 0.28);
    params.color2 = transparent(params.secondColor, 0.8);
    params.barHeight = params.Controls || params.ShowBullets || params.PlayPause ? 44 : 0;
})();

iconFont("slim");

finalize();
