// Bootstrap: built from familiar web components. The arrows and play/pause form one button group
// in the bottom right corner, the bullets are a numbered pagination, the captions are cards with
// a coloured header, the progress is a striped pill and focus shows as a soft ring. Control
// icons come from its own font.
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

    var color = sixDigits(params.color || "#0d6efd");
    // Text on the main colour (dark on yellow and cyan), the focus ring, page numbers on white,
    // the hovered button. The caption titles are body-sized text: they need 4.5:1.
    params.secondColor = contrast("#ffffff", color) >= 4.5 ? "#ffffff" : "#000000";
    params.thirdColor = transparent(color, 0.5);
    params.fourthColor = readable(color, "#ffffff", 4.5);
    params.color2 = shade(color, -0.15);

    // The button group in the bottom right corner, from right to left: next, play/pause, prev.
    var size = 38, edge = params.noFrame ? 10 : 12;
    params.buttonSize = size;
    params.edge = edge;
    params.groupWidth = (params.Controls ? 2 * size : 0) + (params.PlayPause ? size : 0);
    // Page items shrink so that one row fits beside the group on the slider at full size.
    var room = params.ImageWidth - 2 * edge - params.groupWidth - 12;
    params.pageSize = Math.max(22, Math.min(34, Math.floor(room / Math.max(1, params.ImageCount))));
})();

iconFont("bootstrap");

finalize();
