// Flux: a softly rounded slider lifted on a shadow tinted with the skin colour, round arrow
// buttons in that colour, dot bullets gathered in a frosted pill, captions stacked as two tags
// and a glowing progress line along the bottom edge. Control icons come from its own font.
if (!params.PageBgColor)
    params.PageBgColor = "#d7d7d7";

(function () {
    var color = params.color || "#2d9cdb";
    var c = colorChannels(color);
    // Relative luminance decides whether icons and text on the main colour are dark or light.
    var light = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255 > 0.6;
    // Icons and title text on the main colour: dark or white, whichever contrasts more by the
    // accessibility guidelines' relative luminance (white on the default blue is 3:1).
    function luminance(value) {
        var ch = colorChannels(value);
        for (var i = 0; i < 3; i++) {
            var v = ch[i] / 255;
            ch[i] = v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
        }
        return 0.2126 * ch[0] + 0.7152 * ch[1] + 0.0722 * ch[2];
    }
    var dark = shade(color, -0.82), ground = luminance(color);
    params.secondColor = (ground + 0.05) / (luminance(dark) + 0.05) > 1.05 / (ground + 0.05)
        ? dark : "#ffffff";
    // The halo around a hovered button and the tint of the frame's shadow.
    params.thirdColor = transparent(color, 0.4);
    // The hovered button.
    params.fourthColor = shade(color, light ? -0.12 : -0.18);
    // The faint end of the progress line.
    params.color2 = light ? transparent(color, 0.35) : shade(color, 0.45);
})();

iconFont("flux");

finalize();
