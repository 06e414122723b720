params.skinColour = "#654321";
