# Geometry of a model: bounding box, boundary and shared boundary,
# keepouts, pin layers and composite arrays.
cd $env(ZORVEX_TEST_DATA)/quaddle
t icdb_load cells.lib
t icmodel bbox AND2
t icmodel bbox AND2 -pins
t icmodel bbox AND2 absolute
t icmodel bbox AND2 a b c
t icmodel boundary AND2
t icmodel layers AND2
t icmodel layers
# Keepouts are matched exactly (after the model offset is added), the
# nearest one on request.
t icmodel keepouts AND2
t icmodel keepouts AND2 -layers metal2
t icmodel keepouts AND2 -layers {1 3}
t icmodel keepouts AND2 -layers 9
t icmodel keepouts AND2 -layers nolayer
t icmodel keepouts AND2 -layers
t icmodel keepout type AND2 metal1 {0.235 0.84 0.305 1.25}
t icmodel keepout type AND2 metal1 {0.235 0.84 0.305 1.25} WIRE
t icmodel keepouts AND2 -layers metal1
t icmodel keepout type AND2 metal1 {0.235 0.84 0.305 1.25} KEEPOUT
t icmodel keepout type AND2 metal2 {0.1 0.1 0.1 0.5 0.3 0.5 0.3 0.3 0.5 0.3 0.5 0.1}
t icmodel keepout type AND2 metal1 {0.235 0.84 0.305}
t icmodel keepout type AND2 metal7 {0.235 0.84 0.305 1.25}
# A composite array of AND2 cuts its polygon keepout into rectangles.
t icmodel composite_array AND2 2 3 AND2X
t icmodel bbox AND2X
t icmodel keepouts AND2X -layers metal2
t icmodel delete keepout AND2 metal1 {0 0 1 1}
t icmodel delete keepout AND2 metal1 {0 0 1 1} -closest
t icmodel delete keepout AND2 metal2 {0.1 0.1 0.1 0.5 0.3 0.5 0.3 0.3 0.5 0.3 0.5 0.1}
t icmodel keepouts AND2
t icmodel delete keepout AND2 metal1
# A new boundary is read relative to the current one's lower left corner;
# the result is relative to the new one's.
t icmodel create
t icmodel boundary _icadded_model1 -nooffset
t icmodel boundary _icadded_model1 {10 10 20 30}
t icmodel boundary _icadded_model1 -nooffset
t icmodel boundary _icadded_model1 {0 0 0 2 1 2 1 1 2 1 2 0}
t icmodel boundary _icadded_model1 -nooffset
t icmodel boundary _icadded_model1 {0 0 0 2 1 0}
t icmodel boundary _icadded_model1 {0 0 0 2 1}
t icmodel boundary _icadded_model1 {0 0}
t icmodel boundary _icadded_model1 {0 0 1 1 2 2 3 3}
t icmodel boundary _icadded_model1 "\{"
t icmodel boundary _icadded_model1 {0 0 x 1}
t icmodel boundary _icadded_model1 -nooffset
t icmodel sboundary _icadded_model1
t icmodel sboundary _icadded_model1 {10 10 12 11}
t icmodel sboundary _icadded_model1 -foreign
t icmodel create
t icmodel boundary _icadded_model2 -nooffset {5 5 6 6}
# A model without a boundary has no shared boundary; a boundary given to it
# is read without an offset.
t icmodel boundary BARE
t icmodel bbox BARE
t icmodel sboundary BARE
t icmodel pins BARE
t icmodel boundary BARE {1 1 3 4}
t icmodel pins BARE
t icmodel sboundary BARE {1 1 2 2}
# A composite array copies the boundary and the keepouts, not the pins.
t icmodel composite_array RAM 2 1 RAM2
t icmodel keepouts RAM2
t icmodel bbox RAM2
t icmodel pins RAM2
t icmodel composite_array RAM 0 1 RAM3
t icmodel composite_array RAM 1 0 RAM3
t icmodel composite_array RAM 1 1 RAM2
t icmodel composite_array RAM 1 1
t icmodel end RAM2
t icmodel type RAM2
