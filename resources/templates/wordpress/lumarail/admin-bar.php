<?php
/**
 * The toolbar entry that leads to the slider page, on the site and in the admin.
 *
 * @package Lumarail
 */

defined( 'ABSPATH' ) || exit;

add_action( 'admin_bar_menu', 'lumarail_admin_bar', 80 );
add_action( 'wp_enqueue_scripts', 'lumarail_admin_bar_style' );

/**
 * Adds the "Sliders" entry with its sub-entries.
 *
 * @param WP_Admin_Bar $bar The toolbar.
 * @return void
 */
function lumarail_admin_bar( $bar ) {
	if ( ! is_user_logged_in() || ! current_user_can( lumarail_capability() ) ) {
		return;
	}
	$page = add_query_arg( 'page', 'lumarail', admin_url( 'admin.php' ) );
	$bar->add_node(
		array(
			'id'    => 'lumarail',
			'title' => '<span class="ab-icon lumarail-ab-icon" aria-hidden="true"></span><span class="ab-label">' . esc_html__( 'Sliders', 'lumarail' ) . '</span>',
			'href'  => esc_url( $page ),
		)
	);
	$bar->add_node(
		array(
			'parent' => 'lumarail',
			'id'     => 'lumarail-list',
			'title'  => esc_html__( 'All sliders', 'lumarail' ),
			'href'   => esc_url( $page ),
		)
	);
	if ( lumarail_user_can_install() ) {
		$bar->add_node(
			array(
				'parent' => 'lumarail',
				'id'     => 'lumarail-add',
				'title'  => esc_html__( 'Add a slider', 'lumarail' ),
				'href'   => esc_url( $page . '#lumarail-upload' ),
			)
		);
	}
}

/**
 * Queues the toolbar icon's style sheet on the site; the admin queues it on its own.
 *
 * @return void
 */
function lumarail_admin_bar_style() {
	if ( is_admin_bar_showing() && current_user_can( lumarail_capability() ) ) {
		wp_enqueue_style( 'lumarail-admin', LUMARAIL_URL . 'data/admin.css', array(), LUMARAIL_VERSION );
	}
}
