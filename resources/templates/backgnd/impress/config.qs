// Impress: a gallery piece. The picture hangs in a burnished metal frame in the accent colour,
// the arrows and the play button are small framed plaques with a gilt line, the bullets are
// slender columns and the caption is a dark plate with a double rule and an italic title.
// Control icons come from its own font.
if (!params.PageBgColor)
    params.PageBgColor = "#d7d7d7";

(function () {
    var color = params.color || "#b8860b";
    var c = colorChannels(color);
    var lum = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255;
    // The gilt line: the accent as it reads on the dark plates; dark accents are lifted.
    params.secondColor = legible(lum < 0.35 ? shade(color, 0.55) : color, "#4a4a4a", 4.6);
    // The dark plates of the controls and the caption.
    params.thirdColor = "rgba(16,13,10,0.78)";
    // Shadow and highlight of the burnished frame.
    params.fourthColor = shade(color, -0.5);
    params.color2 = shade(color, 0.5);
    // Softer strengths of the gilt line for the caption's double rule and the progress thread.
    params.giltLine = transparent(params.secondColor, 0.75);
    params.giltFaint = transparent(params.secondColor, 0.4);
    params.giltGlow = transparent(params.secondColor, 0.2);
    params.frameWidth = params.noFrame ? 0 : 12;
})();

iconFont("impress");

finalize();
