// Demure: the picture sits in a double mat, paper outside and a narrow mat in the accent colour
// inside, like a framed print. Small paper plaques carry the thin control icons, rings serve
// as bullets and the caption is a paper card with a rule in the accent colour. Control icons
// come from its own font.
if (!params.PageBgColor)
    params.PageBgColor = "#d7d7d7";

(function () {
    var color = params.color || "#8d6e63";
    var c = colorChannels(color);
    var light = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255 > 0.6;
    // The accent as it reads on paper: light colours are deepened until they carry a line.
    params.secondColor = light ? shade(color, -0.55) : color;
    // Paper: a faint tint of the colour, used by the mat, the plaques and the caption card.
    params.thirdColor = shade(color, 0.92);
    params.fourthColor = transparent(params.thirdColor, 0.93);
    // The hairline between the inner mat and the picture.
    params.color2 = transparent(shade(color, -0.6), 0.28);
    params.matWidth = params.noFrame ? 0 : 10;
})();

iconFont("demure");

finalize();
