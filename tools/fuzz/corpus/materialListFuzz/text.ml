rock
textures/grass

tree
