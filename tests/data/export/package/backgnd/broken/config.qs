params.x = 1;

throw new Error("skin exploded");
