// Convex: rounded and raised. The slider sits in a glossy bezel of the skin colour, the arrows
// bulge in from the sides as half discs, the bullets and the play button are glossy spheres,
// captions are raised glass plates and the progress gauge glows inside the bottom of the
// bezel. Control icons come from its own font.
if (!params.PageBgColor)
    params.PageBgColor = "#d7d7d7";

(function () {
    var color = params.color || "#5c6bc0";
    var c = colorChannels(color);
    var light = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255 > 0.6;
    // Icons on the main colour.
    params.secondColor = light ? shade(color, -0.8) : "#ffffff";
    // The lit top and the shaded bottom of every raised part.
    params.thirdColor = shade(color, 0.35);
    params.fourthColor = shade(color, -0.3);
    // Caption titles on the light glass plate.
    params.color2 = light ? shade(color, -0.6) : shade(color, -0.1);
})();

iconFont("convex");

finalize();
