// Rhomb: everything is a diamond. The arrows, the play button and the bullets are squares
// turned on their corners, the frame is a line in the skin colour with diamonds on two
// corners, the captions are cut off at two corners and the progress bar ends in a diamond.
// Control icons come from its own font.
if (!params.PageBgColor)
    params.PageBgColor = "#d7d7d7";

(function () {
    var color = params.color || "#f39c12";
    var c = colorChannels(color);
    var luma = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255;
    var light = luma > 0.6;
    // Icons on the main colour.
    params.secondColor = light ? shade(color, -0.8) : "#ffffff";
    // Caption and play button ground: a deep, see-through shade of the skin colour.
    params.thirdColor = transparent(shade(color, -0.8), 0.8);
    // A hovered diamond turns white, or dark when the skin colour is nearly white.
    params.fourthColor = luma > 0.85 ? shade(color, -0.75) : "#ffffff";
    // The skin colour on dark ground, lifted when it is too dark to show there.
    params.color2 = luma < 0.3 ? shade(color, 0.55) : color;
    // The title reads on that ground where it is lightest, over a white picture.
    var deep = colorChannels(shade(color, -0.8));
    for (var i = 0; i < 3; i++)
        deep[i] = Math.round(deep[i] * 0.8 + 255 * 0.2);
    params.color2 = legible(params.color2, "rgb(" + deep.join(",") + ")", 4.5);
})();

iconFont("rhomb");

finalize();
