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
    // Icons and title text on the main colour.
    params.secondColor = inkOn(color, "#ffffff", shade(color, -0.82));
    // The halo around a hovered button and the tint of the frame's shadow.
    params.thirdColor = transparent(color, 0.4);
    // The hovered button.
    params.fourthColor = shade(color, light ? -0.12 : -0.18);
    // The faint end of the progress line.
    params.color2 = light ? transparent(color, 0.35) : shade(color, 0.45);
})();

iconFont("flux");

finalize();
