params.skinColour = "#123456";
finalize();
