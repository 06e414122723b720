// Cursive: a keepsake photo on a paper mat with a stitched edge, round seals with hand-drawn
// arrows, captions on a paper slip held by a strip of tape, polaroid tooltips and a stitched
// progress line. Control icons come from its own font.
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

    var color = sixDigits(params.color || "#c2185b");
    // Light colours (white, mustard) would vanish on cream: they get a dark brown paper.
    var darkPaper = luminance(color) > 0.45;
    // The paper, the ink written on it, the main colour as ink on the paper, the hovered seal.
    params.secondColor = darkPaper ? "#3b2f2a" : "#fbf6ec";
    params.thirdColor = darkPaper ? "#f3eadb" : "#4e3b30";
    params.fourthColor = readable(color, params.secondColor, 3);
    params.color2 = shade(color, darkPaper ? -0.15 : 0.15);
})();

iconFont("cursive");

finalize();
