<?php // plugin main
